// The HTML manual: every page the Help menu and the contents promise exists, every link and picture in it
// resolves (the file and the anchor), and the program finds it where the package installs it.
#include "core/shell/paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Pages are read from the source tree named by the environment variable, not from an installed
// copy.
QString ManualDir()
{
    return qEnvironmentVariable("FOLIOQUELL_SOURCE_DIR") + u"/docs/manual"_s;
}

// A file that cannot be opened reads as an empty string, so the content checks then fail instead
// of stopping the test run.
QString Read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Returns capture group 1 of every match, in document order, keeping duplicates.
QStringList Matches(const QString &text, const QRegularExpression &re)
{
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.append(it.next().captured(1));
    return found;
}

} // namespace

class tst_manual : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void pagesExist()
    {
        const QStringList pages{u"index.html"_s,         u"first-start.html"_s, u"folders.html"_s,
                                u"new-documents.html"_s, u"importing.html"_s,   u"preview-editing.html"_s,
                                u"searching.html"_s,     u"backups.html"_s,     u"data-sources.html"_s,
                                u"command-line.html"_s,  u"style.css"_s};
        // A size above zero fails for a missing file as well as an empty one.
        for (const QString &p : pages)
            QVERIFY2(QFileInfo(ManualDir() + u'/' + p).size() > 0, qPrintable(p));
        // The contents reach every page.
        const QString index = Read(ManualDir() + u"/index.html"_s);
        for (const QString &p : pages) {
            // Only the HTML pages other than the index must be linked from the contents; the style
            // sheet need not be.
            if (p.endsWith(u".html"_s) && p != u"index.html"_s)
                QVERIFY2(index.contains(u"href=\""_s + p + u'"'), qPrintable(p));
        }
    }

    void everyLinkResolves()
    {
        static const QRegularExpression link(u"(?:href|src)=\"([^\"]*)\""_s);
        static const QRegularExpression id(u"\\bid=\"([^\"]*)\""_s);
        const QDir dir(ManualDir());
        int checked = 0;
        for (const QString &page : dir.entryList({u"*.html"_s}, QDir::Files)) {
            const QString text = Read(dir.filePath(page));
            QVERIFY2(text.startsWith(u"<!DOCTYPE html>"_s), qPrintable(page));
            QVERIFY2(text.contains(u"<title>"_s), qPrintable(page));
            for (const QString &target : Matches(text, link)) {
                // The manual is read offline: it points at nothing outside itself.
                QVERIFY2(!target.contains(u"://"_s) && !target.startsWith(u"mailto:"_s),
                         qPrintable(page + u": "_s + target));
                // The target is cut at the first "#". In "a.html#x" the file is "a.html" and the
                // anchor is "x". In "#x" the file is empty, which means the same page.
                const QString file = target.section(u'#', 0, 0);
                const QString anchor = target.section(u'#', 1);
                const QString path = file.isEmpty() ? dir.filePath(page) : dir.filePath(file);
                QVERIFY2(QFileInfo(path).isFile() && QFileInfo(path).size() > 0,
                         qPrintable(page + u": "_s + target));
                if (!anchor.isEmpty())
                    QVERIFY2(Matches(Read(path), id).contains(anchor), qPrintable(page + u": "_s + target));
                ++checked;
            }
        }
        // The count guards against a link pattern that matches nothing, which would let every page
        // pass unchecked.
        QVERIFY(checked > 50);
    }

    void pictures()
    {
        // Every picture the pages show is a PNG made by scripts/manual-screenshots.sh, and every one made
        // is shown somewhere.
        static const QRegularExpression image(u"src=\"images/([^\"]*)\""_s);
        const QDir dir(ManualDir());
        QSet<QString> shown;
        for (const QString &page : dir.entryList({u"*.html"_s}, QDir::Files))
            for (const QString &name : Matches(Read(dir.filePath(page)), image))
                shown.insert(name);
        const QStringList files = QDir(dir.filePath(u"images"_s)).entryList(QDir::Files);
        // Comparing the two sets fails both on a picture that is shown but missing, and on a file
        // that no page shows.
        QCOMPARE(QSet<QString>(files.cbegin(), files.cend()), shown);
        for (const QString &name : files)
            QVERIFY2(QFileInfo(dir.filePath(u"images/"_s + name)).size() > 1000, qPrintable(name));
    }

    void foundInTheDataFolder()
    {
        QTemporaryDir data;
        // Only the empty temporary folder is searched for system data, and test mode keeps the
        // user's own data folder aside. The first lookup therefore finds nothing.
        qputenv("XDG_DATA_DIRS", data.path().toUtf8());
        InitApplicationIdentity();
        QCOMPARE(FindManualPage(u"index.html"_s), QString());
        // This is the help folder under the organization and application subfolders set by
        // InitApplicationIdentity.
        const QString help = data.filePath(u"Marlquent/Folioquell/help"_s);
        QVERIFY(QDir().mkpath(help));
        QVERIFY(QFile::copy(ManualDir() + u"/index.html"_s, help + u"/index.html"_s));
        QCOMPARE(FindManualPage(u"index.html"_s), help + u"/index.html"_s);
        // A page absent from the found help folder gives an empty string, not a path.
        QCOMPARE(FindManualPage(u"missing.html"_s), QString());
    }
};

QTEST_GUILESS_MAIN(tst_manual)
#include "tst_manual.moc"
