// Tests of the import wizard's scan: nested and sibling-prefix source folders, folders holding only a
// deeper match, files without extension, extensions listed twice, hidden entries, an unreadable folder and
// a symbolic link loop, on trees the test makes on disk.
#include "core/import/import_scan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One line per node, indented by depth; roots shown relative to the scratch folder. Siblings are sorted
// within their group (the file system's order is not fixed), folders staying before files.
void Dump(const xImportNode &node, int depth, const QString &base, QStringList &out)
{
    // Roots carry the full source path, as removeLowersCount shows with base + "/R", so the path
    // is made relative to the scratch tree, giving e.g. "R"; deeper nodes already hold only their
    // own name.
    QString text = depth == 0 ? QDir(base).relativeFilePath(node.text) : node.text;
    if (node.kind == kImportFolder)
        text += u'/';
    // Two spaces per level, so a file two levels down prints as "    b.pdf", the form the expected
    // lists in scan_data use.
    out.append(QString(depth * 2, u' ') + text);
    std::vector<const xImportNode *> folders, files;
    for (const auto &c : node.children)
        (c->kind == kImportFolder ? folders : files).push_back(c.get());
    auto by_text = [](const xImportNode *a, const xImportNode *b) { return a->text < b->text; };
    // stable_sort keeps equal names in scan order, so a file matched twice (an extension listed
    // twice) still shows twice, side by side.
    std::stable_sort(folders.begin(), folders.end(), by_text);
    std::stable_sort(files.begin(), files.end(), by_text);
    for (const auto *f : folders)
        Dump(*f, depth + 1, base, out);
    for (const auto *f : files)
        Dump(*f, depth + 1, base, out);
}

// Walks the children in the tree's own order and returns false at the first folder found after a
// file at any depth, or at the first child whose parent pointer is not the node it hangs under.
bool FoldersFirst(const xImportNode &node)
{
    bool seen_file = false;
    for (const auto &c : node.children) {
        if (c->kind == kImportFile)
            seen_file = true;
        else if (seen_file || !FoldersFirst(*c))
            return false;
        if (c->parent != &node)
            return false;
    }
    return true;
}

// Scans into a fresh tree and returns the dump of all its roots; the match count goes out through
// found.
QStringList ScanDump(const QStringList &folders, const QStringList &ext_list, const QString &base, int *found)
{
    xImportTree tree;
    xFolderScan(ext_list).Scan(folders, tree);
    QStringList dump;
    for (const auto &root : tree.roots)
        Dump(*root, 0, base, dump);
    *found = tree.found_count;
    return dump;
}

// The superuser reads every folder, so for it the scan runs in a child process as the user "nobody".
QStringList ScanDumpAsNobody(const QStringList &folders, const QStringList &ext_list, const QString &base)
{
    int fds[2];
    if (pipe(fds) != 0)
        qFatal("pipe");
    // The child writes its dump into the pipe and exits; the parent reads to end of file and
    // judges the exit status, so the scan of the locked folder runs without the superuser's
    // rights.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int found = 0;
        // The group is dropped before the user, since once the user id is dropped the process may
        // no longer change its group; exit code 2 marks a failed drop.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const QByteArray text = ScanDump(folders, ext_list, base, &found).join(u'\n').toUtf8();
        // _exit skips the exit handlers and Qt teardown inherited from the parent; exit code 3
        // marks a short write, 0 a whole one.
        _exit(write(fds[1], text.constData(), size_t(text.size())) == text.size() ? 0 : 3);
    }
    // Without closing its own write end the parent's read would never see end of file.
    close(fds[1]);
    QByteArray text;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Any abnormal or non-zero exit becomes a one-line list that cannot equal an expected dump, so
    // the caller's QCOMPARE shows this text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {u"the scan as nobody failed"_s};
    return QString::fromUtf8(text).split(u'\n');
}

} // namespace

class tst_import_scan : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    // Gives each MakeTree call a fresh folder t1, t2, … so data rows never share a tree.
    int tree_ = 0;

    // Entries: "a/b.pdf" a file, "a/b/" a folder, "a/l@target" a symbolic link, "a/b!" a folder nobody
    // may read.
    QString MakeTree(const QStringList &entries, QStringList *locked)
    {
        const QString base = scratch_.filePath(u"t%1"_s.arg(++tree_));
        QDir().mkpath(base);
        for (const QString &e : entries) {
            // For a link entry the part before '@' is the link's path and the part after its
            // target, written as given: "R/sub/up@.." makes a link "up" pointing to "..", which
            // resolves against the link's own folder.
            const QString path = base + u'/' + e.section(u'@', 0, 0);
            if (e.contains(u'@')) {
                QDir().mkpath(QFileInfo(path).path());
                QFile::link(e.section(u'@', 1), path);
            } else if (e.endsWith(u'/') || e.endsWith(u'!')) {
                // Folder entries drop their last character, the '/' or the '!'.
                QDir().mkpath(path.chopped(1));
                if (e.endsWith(u'!'))
                    locked->append(path.chopped(1));
            } else {
                QDir().mkpath(QFileInfo(path).path());
                QFile f(path);
                // Each file holds one byte; a file that cannot be written ends the whole test run.
                if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
                    qFatal("cannot write %s", qPrintable(path));
            }
        }
        // Rights are taken away only after every entry exists, so files listed under a locked
        // folder (R/locked/a.pdf) can still be written; an empty Permissions set clears every bit.
        for (const QString &dir : *locked)
            QFile::setPermissions(dir, QFileDevice::Permissions());
        return base;
    }

private slots:
    void removeNestedFolders_data();
    void removeNestedFolders();
    void scan_data();
    void scan();
    void removeLowersCount();
};

void tst_import_scan::removeNestedFolders_data()
{
    // The rows fix the rules: a folder inside another listed one is dropped whichever comes first,
    // a name sharing only a prefix (Docs2) stays, case is compared exactly, of two spellings of
    // one folder the first listed survives as written, and "/" holds every other path.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("nested") << QStringList{u"/home/a/Docs"_s, u"/home/a/Docs/Letters"_s}
                            << QStringList{u"/home/a/Docs"_s};
    QTest::newRow("nested listed first")
        << QStringList{u"/home/a/Docs/Letters"_s, u"/home/a/Docs"_s} << QStringList{u"/home/a/Docs"_s};
    QTest::newRow("sibling with a longer name") << QStringList{u"/home/a/Docs"_s, u"/home/a/Docs2"_s}
                                                << QStringList{u"/home/a/Docs"_s, u"/home/a/Docs2"_s};
    QTest::newRow("case differs") << QStringList{u"/home/a/docs"_s, u"/home/a/Docs/x"_s}
                                  << QStringList{u"/home/a/docs"_s, u"/home/a/Docs/x"_s};
    QTest::newRow("same folder twice")
        << QStringList{u"/home/a/Docs/"_s, u"/home/a/Docs"_s} << QStringList{u"/home/a/Docs/"_s};
    QTest::newRow("root holds all") << QStringList{u"/srv"_s, u"/"_s, u"/home"_s} << QStringList{u"/"_s};
}

void tst_import_scan::removeNestedFolders()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, kept);
    QCOMPARE(RemoveNestedFolders(listed), kept);
}

void tst_import_scan::scan_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("ext_list");
    QTest::addColumn<QStringList>("expected");

    // Extensions are given upper case with their dot; the rows show that matching ignores the
    // file's case (a.PDF, b.Pdf, c.jpeg) but needs the whole last suffix, so e.pdf.txt is left
    // out, as is d.jpg against .JPEG.
    const QStringList pdf{u".PDF"_s};
    QTest::newRow("nested source folder found once")
        << QStringList{u"Docs/a.pdf"_s, u"Docs/Letters/b.pdf"_s} << QStringList{u"Docs"_s, u"Docs/Letters"_s}
        << pdf << QStringList{u"Docs/"_s, u"  Letters/"_s, u"    b.pdf"_s, u"  a.pdf"_s};
    QTest::newRow("sibling prefix kept")
        << QStringList{u"Docs/a.pdf"_s, u"Docs2/c.pdf"_s} << QStringList{u"Docs"_s, u"Docs2"_s} << pdf
        << QStringList{u"Docs/"_s, u"  a.pdf"_s, u"Docs2/"_s, u"  c.pdf"_s};
    // A folder with no match below it is dropped (D holds only z.txt), while folders on the way to
    // a deeper match (B, C) are kept though they hold no file themselves.
    QTest::newRow("folder holding only a deeper match")
        << QStringList{u"A/x.txt"_s, u"A/other.doc"_s, u"A/B/C/y.pdf"_s, u"A/D/z.txt"_s}
        << QStringList{u"A"_s} << pdf << QStringList{u"A/"_s, u"  B/"_s, u"    C/"_s, u"      y.pdf"_s};
    // "R/pdf" and "R/v1.0/PDF" have no extension to match, and v1.0 then holds nothing and is
    // dropped too.
    QTest::newRow("files without extension")
        << QStringList{u"R/README"_s, u"R/notes.pdf"_s, u"R/pdf"_s, u"R/v1.0/PDF"_s} << QStringList{u"R"_s}
        << pdf << QStringList{u"R/"_s, u"  notes.pdf"_s};
    QTest::newRow("an extension listed twice")
        << QStringList{u"R/a.pdf"_s, u"R/b.jpg"_s} << QStringList{u"R"_s}
        << QStringList{u".PDF"_s, u".JPG"_s, u".PDF"_s}
        << QStringList{u"R/"_s, u"  a.pdf"_s, u"  a.pdf"_s, u"  b.jpg"_s};
    QTest::newRow("extension by upper case, exactly")
        << QStringList{u"R/a.PDF"_s, u"R/b.Pdf"_s, u"R/c.jpeg"_s, u"R/d.jpg"_s, u"R/e.pdf.txt"_s}
        << QStringList{u"R"_s} << QStringList{u".PDF"_s, u".JPEG"_s}
        << QStringList{u"R/"_s, u"  a.PDF"_s, u"  b.Pdf"_s, u"  c.jpeg"_s};
    QTest::newRow("hidden entries") << QStringList{u"R/.h.pdf"_s, u"R/.cache/a.pdf"_s, u"R/v.pdf"_s}
                                    << QStringList{u"R"_s} << pdf << QStringList{u"R/"_s, u"  v.pdf"_s};
    // The three links point to the parent, to the folder itself and to "/"; none appears in the
    // result, so the scan neither follows them round a loop nor lists them.
    QTest::newRow("symbolic link loop")
        << QStringList{u"R/a.pdf"_s, u"R/sub/b.pdf"_s, u"R/sub/up@.."_s, u"R/sub/self@."_s, u"R/top@/"_s}
        << QStringList{u"R"_s} << pdf << QStringList{u"R/"_s, u"  sub/"_s, u"    b.pdf"_s, u"  a.pdf"_s};
    // A source folder without any match still yields a root, shown as "E/".
    QTest::newRow("two roots, one without a match")
        << QStringList{u"R/a.pdf"_s, u"E/x.txt"_s} << QStringList{u"R"_s, u"E"_s} << pdf
        << QStringList{u"R/"_s, u"  a.pdf"_s, u"E/"_s};
    // When the test runs as the superuser, scan replaces this expectation for its own in-process
    // scan, since the superuser reads the locked folder.
    QTest::newRow("unreadable folder") << QStringList{u"R/b.pdf"_s, u"R/locked/a.pdf"_s, u"R/locked!"_s}
                                       << QStringList{u"R"_s} << pdf << QStringList{u"R/"_s, u"  b.pdf"_s};
}

void tst_import_scan::scan()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, ext_list);
    QFETCH(QStringList, expected);

    QStringList locked;
    const QString base = MakeTree(entries, &locked);
    QStringList folders;
    for (const QString &s : sources)
        folders.append(base + u'/' + s);
    // A locked folder hides something only from a user without the rights, so as the superuser the
    // scan also runs as "nobody" and must give the row's expectation.
    if (!locked.isEmpty() && geteuid() == 0) {
        // The way down to the tree must be open to "nobody".
        for (QString dir = base; dir.startsWith(scratch_.path()); dir = QFileInfo(dir).path())
            QFile::setPermissions(dir, QFileDevice::Permissions(0x7755));
        QCOMPARE(ScanDumpAsNobody(folders, ext_list, base), expected);
    }
    xImportTree tree;
    xFolderScan(ext_list).Scan(folders, tree);

    QStringList dump;
    int files = 0;
    for (const auto &root : tree.roots) {
        // Each root must be a folder without a parent, with folders before files at every level
        // and parent pointers that match.
        QVERIFY(FoldersFirst(*root));
        QCOMPARE(root->kind, int(kImportFolder));
        QVERIFY(!root->parent);
        Dump(*root, 0, base, dump);
        // The files counted under all roots must equal the tree's own found_count, compared below.
        files += root->FileCount();
    }
    // Owner rights come back before any comparison, so a failing QCOMPARE still leaves a tree that
    // QTemporaryDir can delete.
    for (const QString &dir : locked)
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The superuser itself reads the locked folder, like any other.
    if (!locked.isEmpty() && geteuid() == 0)
        expected = QStringList{u"R/"_s, u"  locked/"_s, u"    a.pdf"_s, u"  b.pdf"_s};
    QCOMPARE(dump, expected);
    QCOMPARE(tree.found_count, files);
    // Files carry their full paths.
    std::function<void(const xImportNode &)> check = [&](const xImportNode &n) {
        // The lambda is held in a std::function so it can call itself; each file node's path must
        // name an existing file whose last component is the node's text.
        if (n.kind == kImportFile)
            QVERIFY2(QFileInfo(n.path).isFile() && n.path.endsWith(u'/' + n.text), qPrintable(n.path));
        for (const auto &c : n.children)
            check(*c);
    };
    for (const auto &root : tree.roots)
        check(*root);
}

void tst_import_scan::removeLowersCount()
{
    QStringList none;
    const QString base =
        MakeTree({u"R/a.pdf"_s, u"R/S/b.pdf"_s, u"R/S/c.pdf"_s, u"R/S/T/d.pdf"_s, u"Q/e.pdf"_s}, &none);
    xImportTree tree;
    xFolderScan({u".PDF"_s}).Scan({base + u"/R"_s, base + u"/Q"_s}, tree);
    // Five matches: a, b, c and d under R, e under Q.
    QCOMPARE(tree.found_count, 5);
    // R was listed first and folders come before files, so R's first child is S; the next line
    // confirms it.
    xImportNode *s = tree.roots[0]->children[0].get();
    QCOMPARE(s->text, u"S"_s);
    // Removing S takes its three files with it (b, c and d inside T), so 5 - 3 leaves 2, and R
    // keeps only a.pdf.
    tree.Remove(s);
    QCOMPARE(tree.found_count, 2);
    QCOMPARE(tree.roots[0]->children.size(), size_t(1));
    // Removing Q's only file brings the count to 1 but leaves Q itself as a root, as the root
    // count after TakeFirstRoot shows.
    tree.Remove(tree.roots[1]->children[0].get());
    QCOMPARE(tree.found_count, 1);
    // Taking a root for the import leaves the count as it was.
    auto root = tree.TakeFirstRoot();
    // The taken root is R, still named by its full path.
    QCOMPARE(root->text, base + u"/R"_s);
    QCOMPARE(tree.found_count, 1);
    QCOMPARE(tree.roots.size(), size_t(1));
}

QTEST_GUILESS_MAIN(tst_import_scan)
#include "tst_import_scan.moc"
