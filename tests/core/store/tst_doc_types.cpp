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

// The import filter of a database of the original fifteen types.
const QString kOriginalImportFilter =
    u"All Files(*.*)|*.*|All Documents|*.WRI;*.DOC;*.XLS;*.PPT;*.PSD;*.CDR;*.WPD;*.PDF;*.JPG;*.PCX;*.TGA;"
    u"*.BMP;*.GIF;*.PNG;*.TIF;|WordPad Documents(*.WRI)|*.WRI|Microsoft Word Documents(*.DOC)|*.DOC|"
    u"Microsoft Excel Workbooks(*.XLS)|*.XLS|PowerPoint Presentation(*.PPT)|*.PPT|"
    u"Adobe Photoshop Images(*.PSD)|*.PSD|CorelDraw Images(*.CDR)|*.CDR|"
    u"WordPerfect Documents(*.WPD)|*.WPD|Adobe PDF Documents(*.PDF)|*.PDF|JPG Images(*.JPG)|*.JPG|"
    u"PCX Images(*.PCX)|*.PCX|TGA Images(*.TGA)|*.TGA|BMP Images(*.BMP)|*.BMP|GIF Images(*.GIF)|*.GIF|"
    u"PNG Images(*.PNG)|*.PNG|TIFF Images(*.TIF)|*.TIF"_s;
// A new database's: the formats of a Linux desktop follow the fifteen.
const QString kDefaultImportFilter =
    QString(kOriginalImportFilter)
        .replace(u"*.TIF;|"_s,
                 u"*.TIF;*.DOCX;*.XLSX;*.PPTX;*.ODT;*.ODS;*.ODP;*.RTF;*.TXT;*.JPEG;*.TIFF;|"_s) +
    u"|Word Documents(*.DOCX)|*.DOCX|Excel Workbooks(*.XLSX)|*.XLSX|"
    u"PowerPoint Presentations(*.PPTX)|*.PPTX|OpenDocument Texts(*.ODT)|*.ODT|"
    u"OpenDocument Spreadsheets(*.ODS)|*.ODS|OpenDocument Presentations(*.ODP)|*.ODP|"
    u"Rich Text Documents(*.RTF)|*.RTF|Text Documents(*.TXT)|*.TXT|JPEG Images(*.JPEG)|*.JPEG|"
    u"TIFF Image Files(*.TIFF)|*.TIFF"_s;

// Whether a Qt dialog filter offers the file name, as Qt's file dialog matches it: in any letter case.
bool Offers(const QString &qt_filter, const QString &file_name)
{
    static const QRegularExpression patterns(u"\\(([^()]*)\\)$"_s);
    const QStringList list = patterns.match(qt_filter).captured(1).split(u' ', Qt::SkipEmptyParts);
    for (const QString &p : list) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                                    QRegularExpression::CaseInsensitiveOption);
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

    const std::optional<DocumentKind> ole = DocumentKind::Ole, image = DocumentKind::Image,
                                      pdf = DocumentKind::Pdf, none;
    const QList<QPair<QString, std::optional<DocumentKind>>> kinds = {
        {u"letter.doc"_s, ole},      {u"/scans/page.Tif"_s, image},
        {u"paper.pdf"_s, pdf},       {u"notes.txt"_s, ole},
        {u"archive.tar.gz"_s, none}, {u"it's.o'doc"_s, none},
        {u"README"_s, none},         {u"name."_s, none},
        {u"pic.jpeg.jpg"_s, image},
    };
    for (const auto &[name, kind] : kinds)
        QVERIFY2(DocumentKindOfFile(link, name) == kind, qPrintable(name));
    // The extension alone is looked up: a row for ".GZ" makes every *.tar.gz a document.
    link.Exec(u"insert into doc_typs (doc_ext, doc_type, type_name, progid, use_exted, exted_cmd) "
              u"values ('.GZ', 1, 'Archives', 'Package', 0, '0')"_s);
    QCOMPARE(DocumentKindOfFile(link, u"archive.tar.gz"_s), DocumentKind::Ole);
    link.Exec(u"delete from doc_typs where doc_ext='.GZ'"_s);
    // A code that names no kind still makes a document type, of the kind its files are stored as.
    link.Exec(u"insert into doc_typs (doc_ext, doc_type, type_name, progid, use_exted, exted_cmd) "
              u"values ('.WMF', 7, 'Windows Metafiles', 'PVX.Image', 0, '0')"_s);
    QCOMPARE(DocumentKindOfFile(link, u"drawing.wmf"_s), DocumentKind::Image);
    QCOMPARE(DocumentKindOfFile(DocumentTypeRows(link), u"drawing.wmf"_s), DocumentKind::Image);
    link.Exec(u"delete from doc_typs where doc_ext='.WMF'"_s);

    QCOMPARE(ImportFileFilter(link), kDefaultImportFilter);
    QCOMPARE(ExportFileFilter(link, u"PVX.PDF.1"_s), u"Adobe PDF Documents(*.PDF)|*.PDF|"_s);
    QCOMPARE(ExportFileFilter(link, u"Word.Document.8"_s),
             u"Microsoft Word Documents(*.DOC)|*.DOC|Word Documents(*.DOCX)|*.DOCX|"_s);
    // The .PPT row reads "PowerPont.Show", so a presentation finds the .PPTX row only.
    QCOMPARE(ExportFileFilter(link, u"PowerPoint.Show.8"_s), u"PowerPoint Presentations(*.PPTX)|*.PPTX|"_s);
    QCOMPARE(ExportFileFilter(link, u"LibreOffice.WriterDocument.1"_s),
             u"OpenDocument Texts(*.ODT)|*.ODT|"_s);
    QVERIFY(ExportFileFilter(link, u"PVX.Image.1"_s).startsWith(u"JPG Images(*.JPG)|*.JPG|PCX Images"_s));
    // No "." : every row.
    QCOMPARE(ExportFileFilter(link, u"Package"_s).count(u'|'), 50);

    // A database of the original fifteen types offers those (an upgrade adds the others on request).
    link.Exec(
        u"delete from doc_typs where doc_ext in ('.DOCX', '.XLSX', '.PPTX', '.ODT', '.ODS', '.ODP', '.RTF', "
        u"'.TXT', '.JPEG', '.TIFF')"_s);
    QCOMPARE(ImportFileFilter(link), kOriginalImportFilter);

    link.Exec(u"delete from doc_typs"_s);
    QCOMPARE(ImportFileFilter(link), u"All Files(*.*)|*.*|All Documents|"_s);
    QCOMPARE(ExportFileFilter(link, u"PVX.PDF.1"_s), QString());
    QVERIFY(!DocumentKindOfFile(link, u"letter.doc"_s));
}

void tst_doc_types::qtFilters()
{
    const QStringList f = QtFileDialogFilters(kDefaultImportFilter);
    QCOMPARE(f.size(), 27);
    QCOMPARE(f[0], u"All Files (*)"_s);
    QVERIFY(f[1].startsWith(u"All Documents (*.wri *.doc "_s));
    QCOMPARE(f[9], u"Adobe PDF Documents (*.pdf)"_s);
    QCOMPARE(f[17], u"Word Documents (*.docx)"_s);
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
             QStringList{u"Adobe PDF Documents (*.pdf)"_s});
    QCOMPARE(QtFileDialogFilters(u"All Files(*.*)|*.*|All Documents|"_s), QStringList{u"All Files (*)"_s});
    // A type name the user gave without patterns stays whole.
    QCOMPARE(QtFileDialogFilters(u"Scans (2024)|*.TIF|"_s), QStringList{u"Scans (2024) (*.tif)"_s});
    QCOMPARE(QtFileDialogFilters(QString()), QStringList());
}

QTEST_GUILESS_MAIN(tst_doc_types)
#include "tst_doc_types.moc"
