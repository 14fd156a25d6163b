// Tests of the document types: the kind of a file name, the import and export filters over the default
// rows and an empty table, and their Qt dialog form. On SQLite, PostgreSQL and MariaDB.
// needs: servers
#include "core/store/doc_types.h"
#include "support/store_test_util.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultImportFilter =
    u"All Files(*.*)|*.*|All Documents|*.WRI;*.DOC;*.XLS;*.PPT;*.PSD;*.CDR;*.WPD;*.PDF;*.JPG;*.PCX;*.TGA;"
    u"*.BMP;*.GIF;*.PNG;*.TIF;|WordPad Documents(*.WRI)|*.WRI|Microsoft Word Documents(*.DOC)|*.DOC|"
    u"Microsoft Excel Workbooks(*.XLS)|*.XLS|PowerPoint Presentation(*.PPT)|*.PPT|"
    u"Adobe Photoshop Images(*.PSD)|*.PSD|CorelDraw Images(*.CDR)|*.CDR|"
    u"WordPerfect Documents(*.WPD)|*.WPD|Adobe PDF Documents(*.PDF)|*.PDF|JPG Images(*.JPG)|*.JPG|"
    u"PCX Images(*.PCX)|*.PCX|TGA Images(*.TGA)|*.TGA|BMP Images(*.BMP)|*.BMP|GIF Images(*.GIF)|*.GIF|"
    u"PNG Images(*.PNG)|*.PNG|TIFF Images(*.TIF)|*.TIF"_s;

// Whether a Qt dialog filter offers the file name, as the dialog matches it.
bool Offers(const QString &qt_filter, const QString &file_name)
{
    static const QRegularExpression patterns(u"\\(([^()]*)\\)$"_s);
    const QStringList list = patterns.match(qt_filter).captured(1).split(u' ', Qt::SkipEmptyParts);
    for (const QString &p : list) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p));
        if (re.match(file_name).hasMatch())
            return true;
    }
    return false;
}

} // namespace

class tst_doc_types : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void onDatabase_data() { AddTestSourceRows(scratch_.path()); }
    void onDatabase();
    void qtFilters();
};

void tst_doc_types::onDatabase()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    xDbLink &link = fx.link();

    const QList<QPair<QString, int>> kinds = {
        {u"letter.doc"_s, 1}, {u"/scans/page.Tif"_s, 2}, {u"paper.pdf"_s, 3},
        {u"notes.txt"_s, 0},  {u"archive.tar.gz"_s, 0},  {u"it's.o'doc"_s, 0},
        {u"README"_s, 0},     {u"name."_s, 0},           {u"pic.jpeg.jpg"_s, 2},
    };
    for (const auto &[name, kind] : kinds)
        QVERIFY2(DocumentKindOfFile(link, name) == kind, qPrintable(name));
    // The extension alone is looked up: a row for ".GZ" makes every *.tar.gz a document.
    link.Exec(u"insert into doc_typs (doc_ext, doc_type, type_name, progid, use_exted, exted_cmd) "
              u"values ('.GZ', 1, 'Archives', 'Package', 0, '0')"_s);
    QCOMPARE(DocumentKindOfFile(link, u"archive.tar.gz"_s), 1);
    link.Exec(u"delete from doc_typs where doc_ext='.GZ'"_s);

    QCOMPARE(ImportFileFilter(link), kDefaultImportFilter);
    QCOMPARE(ExportFileFilter(link, u"PVX.PDF.1"_s), u"Adobe PDF Documents(*.PDF)|*.PDF|"_s);
    QCOMPARE(ExportFileFilter(link, u"Word.Document.8"_s), u"Microsoft Word Documents(*.DOC)|*.DOC|"_s);
    // The default row reads "PowerPont.Show", so a presentation finds nothing.
    QCOMPARE(ExportFileFilter(link, u"PowerPoint.Show.8"_s), QString());
    QVERIFY(ExportFileFilter(link, u"PVX.Image.1"_s).startsWith(u"JPG Images(*.JPG)|*.JPG|PCX Images"_s));
    // No "." : every row.
    QCOMPARE(ExportFileFilter(link, u"Package"_s).count(u'|'), 30);

    link.Exec(u"delete from doc_typs"_s);
    QCOMPARE(ImportFileFilter(link), u"All Files(*.*)|*.*|All Documents|"_s);
    QCOMPARE(ExportFileFilter(link, u"PVX.PDF.1"_s), QString());
    QCOMPARE(DocumentKindOfFile(link, u"letter.doc"_s), 0);
}

void tst_doc_types::qtFilters()
{
    const QStringList f = QtFileDialogFilters(kDefaultImportFilter);
    QCOMPARE(f.size(), 17);
    QCOMPARE(f[0], u"All Files(*.*) (*)"_s);
    QVERIFY(f[1].startsWith(u"All Documents (*.[wW][rR][iI] *.[dD][oO][cC] "_s));
    QCOMPARE(f[9], u"Adobe PDF Documents(*.PDF) (*.[pP][dD][fF])"_s);
    // File names match in any letter case; names without a dot fall under All Files only.
    QVERIFY(Offers(f[9], u"a.pdf"_s));
    QVERIFY(Offers(f[9], u"B.PDF"_s));
    QVERIFY(Offers(f[9], u"c.Pdf"_s));
    QVERIFY(!Offers(f[9], u"d.pdf.txt"_s));
    QVERIFY(Offers(f[1], u"scan.tif"_s));
    QVERIFY(Offers(f[0], u"README"_s));
    QVERIFY(!Offers(f[1], u"README"_s));

    // The export filter's closing "|" makes no empty entry; an empty list part makes none either.
    QCOMPARE(QtFileDialogFilters(u"Adobe PDF Documents(*.PDF)|*.PDF|"_s),
             QStringList{u"Adobe PDF Documents(*.PDF) (*.[pP][dD][fF])"_s});
    QCOMPARE(QtFileDialogFilters(u"All Files(*.*)|*.*|All Documents|"_s),
             QStringList{u"All Files(*.*) (*)"_s});
    QCOMPARE(QtFileDialogFilters(QString()), QStringList());
}

QTEST_GUILESS_MAIN(tst_doc_types)
#include "tst_doc_types.moc"
