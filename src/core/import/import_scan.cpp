// The import wizard's scan: source folders compared by whole path components, each scanned in two passes
// into the found-documents tree; hidden entries, special files and symbolic link loops are left out.
#include "core/import/import_scan.h"

#include "core/shell/errors.h"
#include "core/store/import_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

int xImportNode::FileCount() const
{
    if (kind == kImportFile)
        return 1;
    int n = 0;
    for (const auto &child : children)
        n += child->FileCount();
    return n;
}

void xImportTree::Remove(xImportNode *node)
{
    if (!node)
        return;
    auto &siblings = node->parent ? node->parent->children : roots;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const std::unique_ptr<xImportNode> &n) { return n.get() == node; });
    if (it == siblings.end())
        return;
    found_count -= node->FileCount();
    siblings.erase(it);
}

std::unique_ptr<xImportNode> xImportTree::TakeFirstRoot()
{
    if (roots.empty())
        return {};
    std::unique_ptr<xImportNode> root = std::move(roots.front());
    roots.erase(roots.begin());
    return root;
}

QString NormalizeFolderPath(const QString &path)
{
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

namespace {

// Both paths already normalised.
bool InsideNormalized(const QString &inner, const QString &folder)
{
    if (folder == u"/"_s)
        return inner.startsWith(u'/');
    return inner == folder || (inner.startsWith(folder) && inner.at(folder.size()) == u'/');
}

// The path a folder is compared by: where it really is when it exists, else as written.
QString ComparisonPath(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? NormalizeFolderPath(folder) : canonical;
}

} // namespace

QStringList RemoveNestedFolders(const QStringList &folders)
{
    QStringList keys;
    keys.reserve(folders.size());
    for (const QString &f : folders)
        keys.append(ComparisonPath(f));
    QStringList kept;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        bool nested = false;
        for (qsizetype j = 0; j < folders.size() && !nested; ++j) {
            if (i == j || !InsideNormalized(keys[i], keys[j]))
                continue;
            // Of two equal folders the first stays.
            nested = keys[i] != keys[j] || j < i;
        }
        if (!nested)
            kept.append(folders[i]);
    }
    return kept;
}

QString ImportExtension(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(u'.');
    return dot < 0 ? QString() : file_name.mid(dot).toUpper();
}

std::vector<xDiskEntry> ListDiskFolder(const QString &dir)
{
    std::vector<xDiskEntry> entries;
    // Without QDir::Hidden and QDir::System: no dot entries, no devices, pipes, sockets or broken links.
    QDirIterator it(dir, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back({info.fileName(), info.filePath(), info.isDir(), info.isSymLink()});
    }
    return entries;
}

void xDescentGuard::Start(const QString &dir)
{
    stack_.clear();
    stack_.push_back(ComparisonPath(dir));
}

bool xDescentGuard::Enter(const xDiskEntry &entry)
{
    if (!entry.is_link) {
        const QString &here = stack_.empty() ? QString() : stack_.back();
        stack_.push_back(here == u"/"_s ? here + entry.name : here + u'/' + entry.name);
        return true;
    }
    const QString target = QFileInfo(entry.path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    // A link to a folder that holds one of the folders being scanned would lead back into itself.
    for (const QString &open : stack_)
        if (InsideNormalized(open, target))
            return false;
    stack_.push_back(target);
    return true;
}

void xDescentGuard::Leave()
{
    if (!stack_.empty())
        stack_.pop_back();
}

void xFolderScan::Scan(const QStringList &folders, xImportTree &tree)
{
    tree.roots.clear();
    tree.found_count = 0;
    for (const QString &folder : RemoveNestedFolders(folders))
        AddSourceFolder(folder, tree);
}

void xFolderScan::AddSourceFolder(const QString &folder, xImportTree &tree)
{
    auto root = std::make_unique<xImportNode>();
    root->text = folder;
    root->path = folder;
    root->kind = kImportFolder;
    cur_root_ = root.get();
    tree.roots.push_back(std::move(root));

    const QString dir = NormalizeFolderPath(folder);
    root_len_ = dir.endsWith(u'/') ? dir.size() : dir.size() + 1;
    for (int pass = 1; pass <= 2; ++pass) {
        xDescentGuard guard;
        guard.Start(dir);
        ScanFolder(dir, pass, tree, guard);
    }
}

xImportNode *xFolderScan::FolderNode(const QString &dir)
{
    xImportNode *node = cur_root_;
    const QString relative = dir.mid(root_len_);
    for (const QString &component : relative.split(u'/', Qt::SkipEmptyParts)) {
        xImportNode *found = nullptr;
        for (const auto &child : node->children) {
            if (child->kind == kImportFolder && child->text == component) {
                found = child.get();
                break;
            }
        }
        if (!found) {
            auto added = std::make_unique<xImportNode>();
            added->text = component;
            added->path = dir;
            added->kind = kImportFolder;
            added->parent = node;
            // Folder nodes go before the file nodes (pass 1 makes every folder node before any file).
            const auto first_file =
                std::find_if(node->children.begin(), node->children.end(),
                             [](const std::unique_ptr<xImportNode> &n) { return n->kind == kImportFile; });
            found = node->children.insert(first_file, std::move(added))->get();
        }
        node = found;
    }
    return node;
}

void xFolderScan::NoteSkipped(const QString &dir)
{
    if (!QFileInfo(dir).isReadable()) {
        skipped_.push_back({dir, u"The folder cannot be read"_s});
        return;
    }
    // The entries ListDiskFolder leaves out that are neither folders nor hidden: pipes, sockets, devices,
    // broken links. Those of a chosen type are named with what the import would have said of them.
    QDirIterator it(dir, QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() || info.isFile() || info.fileName().startsWith(u'.') ||
            !ext_list_.contains(ImportExtension(info.fileName())))
            continue;
        QString reason = u"It is not a file"_s;
        try {
            xImportFile check(info.filePath(), QDir::tempPath());
        } catch (const xError &e) {
            reason = e.message();
        }
        skipped_.push_back({info.filePath(), reason});
    }
}

void xFolderScan::ScanFolder(const QString &dir, int pass, xImportTree &tree, xDescentGuard &guard)
{
    if (pass == 2)
        NoteSkipped(dir);
    xImportNode *node = nullptr; // this folder's node, made when its first file is found
    for (const xDiskEntry &entry : ListDiskFolder(dir)) {
        if (entry.is_dir) {
            if (guard.Enter(entry)) {
                ScanFolder(entry.path, pass, tree, guard);
                guard.Leave();
            }
            continue;
        }
        const QString ext = ImportExtension(entry.name);
        if (ext.isEmpty())
            continue;
        for (const QString &wanted : ext_list_) {
            if (wanted != ext)
                continue;
            if (!node)
                node = FolderNode(dir);
            if (pass == 2) {
                auto file = std::make_unique<xImportNode>();
                file->text = entry.name;
                file->path = entry.path;
                file->kind = kImportFile;
                file->parent = node;
                node->children.push_back(std::move(file));
                ++tree.found_count;
            }
        }
    }
}
