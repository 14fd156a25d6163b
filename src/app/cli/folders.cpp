// folioquell-cli commands for folders and document entries: mkdir, tree, ls, rm-folder, rm-doc, link.
// They run the same operations as the windows, without questions.
#include "app/cli/cli.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/shell/errors.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Throws an xError naming the id when the folder does not exist. It is used to check an identifier
// before anything is written.
void RequireFolder(xDocDatabase &db, int id)
{
    if (!FolderExists(db, id))
        throw xError(u"There is no folder with the identifier %1"_s.arg(id));
}

void RequireDocument(xDocDatabase &db, int id)
{
    if (!DocumentExists(db, id))
        throw xError(u"There is no document with the identifier %1"_s.arg(id));
}

// An invalid date becomes an empty field, so an ls line still has its six tab-separated columns.
QString CliDate(const QDateTime &when)
{
    return when.isValid() ? when.toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString();
}

// A name as one line of terminal output: tab and line breaks would break the one-line-per-entry output,
// and other control characters (ESC, the C1 controls, bidirectional overrides) would be obeyed by the
// terminal, so they are shown escaped as \xHH or \u{HHHH}.
QString OneLine(const QString &text)
{
    // Replacements can make the text longer than reserved. For example, "a\tb" becomes "a b", and
    // the control character with code 7 becomes the four characters \x07.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r')
            out += u' ';
        else if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            out += u"\\x%1"_s.arg(int(u), 2, 16, QChar(u'0'));
        else if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029)
            out += u"\\u{%1}"_s.arg(int(u), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

// The name is checked before the database is opened, so a blank name fails without touching it.
// The name is stored untrimmed.
int MkdirCommand(xCliContext &ctx)
{
    int parent = CliNumber(ctx.args[0], u"PARENT_ID"_s);
    const QString name = ctx.args[1];
    if (name.trimmed().isEmpty())
        throw xError(u"The folder name is empty"_s);
    xDocDatabase &db = ctx.Database();
    // Any parent at or below zero means the top level, so 0 and -1 (the latter kept as an argument
    // by HideNegativeNumbers) both create a top-level folder.
    if (parent <= 0)
        parent = kRootFolderId;
    else
        RequireFolder(db, parent);
    // Prints the value returned by CreateFolderRecord, which the command summary describes as the
    // new folder's id.
    ctx.out << CreateFolderRecord(db, parent, name) << '\n';
    return 0;
}

int TreeCommand(xCliContext &ctx)
{
    xDocDatabase &db = ctx.Database();
    const QVector<xFolderRow> rows = LoadFolderRows(db);
    // One pass groups the rows by parent. The stored pointers point into rows, which is not
    // changed afterwards, so they stay valid while printing.
    QHash<int, QVector<const xFolderRow *>> children;
    for (const xFolderRow &r : rows)
        children[r.parent].append(&r);
    ctx.out << db.db_caption() << " [" << kRootFolderId << "]\n";
    // Prints depth-first, indenting two spaces per level below the caption line. For example, a
    // folder 5 under the root prints as "  Letters [5]", and its child 9 prints as "    Old [9]".
    const std::function<void(int, int)> print = [&](int parent, int depth) {
        QVector<const xFolderRow *> list = children.value(parent);
        std::stable_sort(list.begin(), list.end(), [](const xFolderRow *a, const xFolderRow *b) {
            return a->id < b->id; // creation order, as the tree shows them unless sorted by name
        });
        for (const xFolderRow *r : list) {
            ctx.out << QString(depth * 2, u' ') << OneLine(r->name) << " [" << r->id << "]\n";
            print(r->id, depth + 1);
        }
    };
    print(kRootFolderId, 1);
    return 0;
}

int LsCommand(xCliContext &ctx)
{
    const int folder = CliNumber(ctx.args[0], u"FOLDER_ID"_s);
    xDocDatabase &db = ctx.Database();
    RequireFolder(db, folder);
    // Prints one tab-separated line per document. Names and types pass through OneLine, so a tab
    // inside a name cannot add a column.
    for (const xDocListRow &r : ListFolderDocuments(db, folder))
        ctx.out << r.doc_id << '\t' << OneLine(r.name) << '\t' << OneLine(r.type) << '\t' << r.size << '\t'
                << CliDate(r.created) << '\t' << CliDate(r.modified) << '\n';
    return 0;
}

int RmFolderCommand(xCliContext &ctx)
{
    const int id = CliNumber(ctx.args[0], u"ID"_s);
    xDocDatabase &db = ctx.Database();
    RequireFolder(db, id);
    // Runs immediately once the folder is known to exist, with no confirmation.
    DeleteFolderTree(db, id, true, {});
    return 0;
}

int RmDocCommand(xCliContext &ctx)
{
    // The --only-from value is read and its folder checked once, before any document, so a bad
    // folder stops the command with nothing deleted.
    const bool has_only_from = ctx.IsSet(u"only-from"_s);
    const int only_from = has_only_from ? ctx.IntValue(u"only-from"_s) : 0;
    xDocDatabase &db = ctx.Database();
    if (has_only_from)
        RequireFolder(db, only_from);
    // One transaction per document: one that fails leaves the others deleted.
    return CliForEachId(ctx, ctx.args, u"ID"_s, [&](int id) {
        RequireDocument(db, id);
        if (has_only_from) {
            if (!HasReference(db, id, only_from))
                throw xError(u"The document %1 is not in the folder %2"_s.arg(id).arg(only_from));
            // As in the window: a document whose last reference goes is removed entirely, so that no
            // content is left behind that no folder lists.
            const bool last = CountReferences(db, id) <= 1;
            DeleteDocumentRows(db, id, only_from,
                               last ? xDocDeletion::Everything : xDocDeletion::ReferenceOnly);
        } else {
            // Without --only-from, each document is deleted with all its references.
            DeleteDocumentRows(db, id, 0, xDocDeletion::Everything);
        }
    });
}

int LinkCommand(xCliContext &ctx)
{
    // The last argument is the target folder and all earlier ones are documents. For example,
    // "link 4 7 3" places documents 4 and 7 in folder 3. Because min_args is 2, at least one
    // document is always given.
    const int folder = CliNumber(ctx.args.last(), u"FOLDER_ID"_s);
    xDocDatabase &db = ctx.Database();
    RequireFolder(db, folder);
    return CliForEachId(ctx, ctx.args.mid(0, ctx.args.size() - 1), u"DOC_ID"_s, [&](int doc) {
        RequireDocument(db, doc);
        CopyReference(db, doc, folder); // a document already in the folder stays there once
    });
}

} // namespace

// The order of registration here is the order in which these commands appear in --help.
void AddFolderCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back({u"mkdir"_s,
                        u"PARENT_ID NAME"_s,
                        u"create a folder (PARENT_ID 0 or -1: top level); prints its id"_s,
                        MkdirCommand,
                        {},
                        2,
                        2});
    commands.push_back(
        {u"tree"_s, QString(), u"show the folder tree with the folders' ids"_s, TreeCommand, {}, 0, 0});
    commands.push_back({u"ls"_s,
                        u"FOLDER_ID"_s,
                        u"list a folder's documents: id, name, type, size, created, modified"_s,
                        LsCommand,
                        {},
                        1,
                        1});
    commands.push_back({u"rm-folder"_s,
                        u"ID"_s,
                        u"delete a folder, its sub-folders and every document placed in them"_s,
                        RmFolderCommand,
                        {},
                        1,
                        1});
    // A max_args of -1 lets rm-doc take any number of ids, one or more.
    commands.push_back({u"rm-doc"_s,
                        u"ID..."_s,
                        u"delete documents, or only their references from one folder"_s,
                        RmDocCommand,
                        {QCommandLineOption(u"only-from"_s,
                                            u"remove only the documents' places in this folder (a "
                                            u"document itself goes when it was its last folder)"_s,
                                            u"FOLDER_ID"_s)},
                        1,
                        -1});
    // link takes at least two arguments, one or more documents followed by the folder, with no
    // upper limit.
    commands.push_back({u"link"_s,
                        u"DOC_ID... FOLDER_ID"_s,
                        u"place documents in another folder too"_s,
                        LinkCommand,
                        {},
                        2,
                        -1});
}
