// The import wizard's found-documents tree (xImportNode) and the scan of source folders that builds it:
// nested source folders dropped by whole path components, two passes per source folder (ScanFolder).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What a node of the found-documents tree stands for.
enum xImportNodeKind : int
{
    kImportFile = 1,
    kImportFolder = 2,
};

// One node of the found-documents tree. A root stands for a source folder (its text is the folder's full
// path), an inner folder node for a disk folder (its text is the folder's own name), a file node for a
// file to import (its text is the file name).
struct xImportNode
{
    QString text;
    QString path; // a file's full path; a root's source folder; an inner folder's disk folder
    int kind = kImportFolder;
    xImportNode *parent = nullptr;
    std::vector<std::unique_ptr<xImportNode>> children; // folder children first, then files

    // The file nodes in this node's sub-tree (the node itself included).
    int FileCount() const;
};

// The found-documents tree: the roots in the order of the source folders, and found_count, the number
// of its file nodes.
struct xImportTree
{
    std::vector<std::unique_ptr<xImportNode>> roots;
    int found_count = 0;

    bool IsEmpty() const { return roots.empty(); }
    // Removes the node with its sub-tree; found_count goes down by the files in it.
    void Remove(xImportNode *node);
    // Takes the first root off the tree without changing found_count (the import consumes roots so).
    std::unique_ptr<xImportNode> TakeFirstRoot();
};

// A folder path as compared and shown: absolute, cleaned, without a trailing "/" (except "/" itself).
QString NormalizeFolderPath(const QString &path);

// The source folders without those that are another listed folder or lie inside one; the others keep
// their order. Each folder is compared by its canonical path when it exists, so a folder listed twice
// through a symbolic link is imported once.
QStringList RemoveNestedFolders(const QStringList &folders);

// The extension a file is matched by: from the last "." of its name to the end, "." included, in upper
// case; empty for a name without one.
QString ImportExtension(const QString &file_name);

// One entry of a disk folder as the scans see it.
struct xDiskEntry
{
    QString name;
    QString path;
    bool is_dir = false;
    bool is_link = false; // a symbolic link (to a folder or a file)
};

// The entries of a disk folder in the order the file system returns them, without "." and "..", hidden
// entries (names starting with ".") and entries that are neither a folder nor a regular file (devices,
// pipes, sockets, broken links). A folder that cannot be listed gives no entries.
std::vector<xDiskEntry> ListDiskFolder(const QString &dir);

// Keeps a descent into sub-folders from going round a symbolic link loop: a folder is entered only when
// it is not the folder being left or one of the folders above it (by canonical path).
class xDescentGuard
{
public:
    // Starts at the source folder.
    void Start(const QString &dir);
    // Enters the sub-folder of the current folder; false (nothing entered) when it is a link that resolves
    // to the current folder or a folder above it, or that does not resolve.
    bool Enter(const xDiskEntry &entry);
    void Leave();

private:
    std::vector<QString> stack_; // canonical paths of the folders being scanned, outermost first
};

// What the scan passed over although it has a chosen document type's extension (a named pipe, a broken
// link, a link loop, ...), or a folder it could not list, with the reason.
struct xSkippedEntry
{
    QString path;
    QString reason;
};

// The scan of the import wizard. ext_list holds the extensions of the chosen document types as stored
// (".PDF"); a file is found once for every entry equal to its extension.
class xFolderScan
{
public:
    explicit xFolderScan(QStringList ext_list) : ext_list_(std::move(ext_list)) {}

    // The entries the scans so far passed over, in the order met.
    const std::vector<xSkippedEntry> &Skipped() const { return skipped_; }

    // Adds the root node of the source folder to the tree and scans the folder twice: pass 1 adds the
    // folder nodes of every folder that holds a found file at any depth, pass 2 the file nodes.
    void AddSourceFolder(const QString &folder, xImportTree &tree);

    // Removes nested source folders, then adds each remaining one in order (the tree is emptied first).
    void Scan(const QStringList &folders, xImportTree &tree);

private:
    void ScanFolder(const QString &dir, int pass, xImportTree &tree, xDescentGuard &guard);
    xImportNode *FolderNode(const QString &dir);

    void NoteSkipped(const QString &dir);

    QStringList ext_list_;
    std::vector<xSkippedEntry> skipped_;
    xImportNode *cur_root_ = nullptr;
    qsizetype root_len_ = 0; // where a scanned folder's path relative to the source folder begins
};
