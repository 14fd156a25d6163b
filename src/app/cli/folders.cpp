// folioquell-cli commands for folders and document entries: mkdir, tree, ls, rm-folder, rm-doc, link.
// They run the same operations as the windows, without questions.
#include "app/cli/cli.h"
#include "core/shell/errors.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

int IdArgument(const QString &text, const char *what)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok)
        throw xError(u"%1 must be a number, not \"%2\""_s.arg(QString::fromLatin1(what), text));
    return id;
}

void ExpectArgs(const xCliContext &ctx, int count, const char *usage)
{
    if (ctx.args.size() != count)
        throw xError(u"usage: %1"_s.arg(QString::fromLatin1(usage)));
}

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

QString CliDate(const QDateTime &when)
{
    return when.isValid() ? when.toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString();
}

// Tab and line breaks inside a name would break the one-line-per-document output.
QString OneLine(QString text)
{
    text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

int MkdirCommand(xCliContext &ctx)
{
    ExpectArgs(ctx, 2, "mkdir PARENT_ID NAME");
    int parent = IdArgument(ctx.args[0], "PARENT_ID");
    const QString name = ctx.args[1];
    if (name.trimmed().isEmpty())
        throw xError(u"The folder name is empty"_s);
    xDocDatabase &db = ctx.Database();
    if (parent <= 0)
        parent = kRootFolderId;
    else
        RequireFolder(db, parent);
    ctx.out << CreateFolderRecord(db, parent, name) << '\n';
    return 0;
}

int TreeCommand(xCliContext &ctx)
{
    ExpectArgs(ctx, 0, "tree");
    xDocDatabase &db = ctx.Database();
    const QVector<xFolderRow> rows = LoadFolderRows(db);
    QHash<int, QVector<const xFolderRow *>> children;
    for (const xFolderRow &r : rows)
        children[r.parent].append(&r);
    ctx.out << db.db_caption() << " [" << kRootFolderId << "]\n";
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
    ExpectArgs(ctx, 1, "ls FOLDER_ID");
    const int folder = IdArgument(ctx.args[0], "FOLDER_ID");
    xDocDatabase &db = ctx.Database();
    RequireFolder(db, folder);
    for (const xDocListRow &r : ListFolderDocuments(db, folder))
        ctx.out << r.doc_id << '\t' << OneLine(r.name) << '\t' << OneLine(r.type) << '\t' << r.size << '\t'
                << CliDate(r.created) << '\t' << CliDate(r.modified) << '\n';
    return 0;
}

int RmFolderCommand(xCliContext &ctx)
{
    ExpectArgs(ctx, 1, "rm-folder ID");
    const int id = IdArgument(ctx.args[0], "ID");
    xDocDatabase &db = ctx.Database();
    RequireFolder(db, id);
    DeleteFolderTree(db, id, true, {});
    return 0;
}

int RmDocCommand(xCliContext &ctx)
{
    QStringList args = ctx.args;
    int only_from = 0;
    bool has_only_from = false;
    const qsizetype opt = args.indexOf(u"--only-from"_s);
    if (opt >= 0) {
        if (opt + 1 >= args.size())
            throw xError(u"--only-from needs a folder identifier"_s);
        only_from = IdArgument(args[opt + 1], "FOLDER_ID");
        has_only_from = true;
        args.remove(opt, 2);
    }
    if (args.size() != 1)
        throw xError(u"usage: rm-doc ID [--only-from FOLDER_ID]"_s);
    const int id = IdArgument(args[0], "ID");
    xDocDatabase &db = ctx.Database();
    RequireDocument(db, id);
    if (has_only_from) {
        RequireFolder(db, only_from);
        if (!HasReference(db, id, only_from))
            throw xError(u"The document %1 is not in the folder %2"_s.arg(id).arg(only_from));
        // As in the window: a document whose last reference goes is removed entirely, so that no content
        // is left behind that no folder lists.
        const bool last = CountReferences(db, id) <= 1;
        DeleteDocumentRows(db, id, only_from, last ? xDocDeletion::Everything : xDocDeletion::ReferenceOnly);
    } else {
        DeleteDocumentRows(db, id, 0, xDocDeletion::Everything);
    }
    return 0;
}

int LinkCommand(xCliContext &ctx)
{
    ExpectArgs(ctx, 2, "link DOC_ID FOLDER_ID");
    const int doc = IdArgument(ctx.args[0], "DOC_ID");
    const int folder = IdArgument(ctx.args[1], "FOLDER_ID");
    xDocDatabase &db = ctx.Database();
    RequireDocument(db, doc);
    RequireFolder(db, folder);
    CopyReference(db, doc, folder); // a document already in the folder stays there once
    return 0;
}

} // namespace

void AddFolderCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back({u"mkdir"_s, u"PARENT_ID NAME"_s,
                        u"create a folder (PARENT_ID 0 or -1: top level); prints its id"_s, MkdirCommand});
    commands.push_back({u"tree"_s, QString(), u"show the folder tree with the folders' ids"_s, TreeCommand});
    commands.push_back({u"ls"_s, u"FOLDER_ID"_s,
                        u"list a folder's documents: id, name, type, size, created, modified"_s, LsCommand});
    commands.push_back({u"rm-folder"_s, u"ID"_s,
                        u"delete a folder, its sub-folders and every document placed in them"_s,
                        RmFolderCommand});
    commands.push_back({u"rm-doc"_s, u"ID [--only-from FOLDER_ID]"_s,
                        u"delete a document, or only its reference from one folder"_s, RmDocCommand});
    commands.push_back(
        {u"link"_s, u"DOC_ID FOLDER_ID"_s, u"place a document in another folder too"_s, LinkCommand});
}
