// Tests of the empty documents new documents start from: every OpenDocument and OOXML package is a
// consistent zip whose declared parts and relationships all exist, reads back with the program's own text
// readers, and LibreOffice opens it; the legacy .doc/.xls/.ppt forms are converted once and cached.
#include "core/search/text_extract.h"
#include "core/shell/errors.h"
#include "core/store/doc_classes.h"
#include "core/store/doc_templates.h"
#include "core/store/ole_object.h"
#include "support/office_fixtures.h"
#include "support/test_sources.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(xTemplateKind)

namespace {

// Attribute values of every element named element in an XML part.
QStringList Attributes(const QByteArray &xml, const QString &element, const QString &attribute)
{
    QStringList values;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == element)
            values.append(r.attributes().value(attribute).toString());
    }
    return values;
}

// A relationship target as a package part name: relative to the folder of the part that owns the .rels.
QString ResolveTarget(const QString &rels_path, const QString &target)
{
    const qsizetype rels = rels_path.indexOf(u"_rels/"_s);
    const QString base = rels_path.left(rels);
    return QDir::cleanPath(base + target);
}

// The reader the search uses for the class's package.
xExtractResult ReadBack(xTemplateKind kind, const QByteArray &bytes)
{
    switch (kind) {
    case xTemplateKind::Odt:
    case xTemplateKind::Odp:
        return ExtractOdfText(bytes);
    case xTemplateKind::Ods:
        return ExtractOdsCells(bytes);
    case xTemplateKind::Docx:
        return ExtractDocxText(bytes);
    case xTemplateKind::Xlsx:
        return ExtractXlsxCells(bytes);
    case xTemplateKind::Pptx:
        return ExtractPptxText(bytes);
    default:
        return xExtractResult::Failure(u"no reader"_s);
    }
}

bool RequireLibreOffice()
{
    if (!QStandardPaths::findExecutable(u"soffice"_s).isEmpty())
        return true;
    if (fq_test::ServicesRequired())
        qFatal("LibreOffice (soffice) is not installed");
    return false;
}

} // namespace

class tst_doc_templates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void packages_data();
    void packages();
    void everyClassHasATemplate();
    void applicationOpensThem();
    void legacyFormsConvertedOnce_data();
    void legacyFormsConvertedOnce();
    void legacyFormsWithoutLibreOffice();
};

void tst_doc_templates::packages_data()
{
    QTest::addColumn<xTemplateKind>("kind");
    QTest::addColumn<QString>("main_type"); // ODF: the mimetype; OOXML: the main part's content type
    const QString pml = u"application/vnd.openxmlformats-officedocument."_s;
    QTest::newRow("odt") << xTemplateKind::Odt << u"application/vnd.oasis.opendocument.text"_s;
    QTest::newRow("ods") << xTemplateKind::Ods << u"application/vnd.oasis.opendocument.spreadsheet"_s;
    QTest::newRow("odp") << xTemplateKind::Odp << u"application/vnd.oasis.opendocument.presentation"_s;
    QTest::newRow("docx") << xTemplateKind::Docx << pml + u"wordprocessingml.document.main+xml"_s;
    QTest::newRow("xlsx") << xTemplateKind::Xlsx << pml + u"spreadsheetml.sheet.main+xml"_s;
    QTest::newRow("pptx") << xTemplateKind::Pptx << pml + u"presentationml.presentation.main+xml"_s;
}

void tst_doc_templates::packages()
{
    QFETCH(xTemplateKind, kind);
    QFETCH(QString, main_type);
    const QByteArray bytes = EmptyDocument(kind);
    QStringList order;
    const QMap<QString, QByteArray> parts = fq_office::Unzip(bytes, &order);
    QVERIFY2(!parts.isEmpty(), "not a consistent zip archive");
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (it.key().endsWith(u".xml"_s) || it.key().endsWith(u".rels"_s)) {
            QXmlStreamReader xml(it.value());
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(it.key() + u": "_s + xml.errorString()));
        }
    }

    if (parts.contains(u"mimetype"_s)) {
        // OpenDocument: the type first and stored, and every part the manifest names is there.
        QCOMPARE(order.first(), u"mimetype"_s);
        QCOMPARE(QString::fromLatin1(parts.value(u"mimetype"_s)), main_type);
        const QByteArray manifest = parts.value(u"META-INF/manifest.xml"_s);
        const QStringList paths = Attributes(manifest, u"file-entry"_s, u"manifest:full-path"_s);
        QVERIFY(paths.contains(u"/"_s));
        for (const QString &p : paths)
            QVERIFY2(p == u"/"_s || parts.contains(p), qPrintable(p));
        QVERIFY(Attributes(manifest, u"file-entry"_s, u"manifest:media-type"_s).contains(main_type));
    } else {
        // OOXML: every part named by a content-type override exists, the package's main part has the
        // expected type, and every relationship points at a part of the package.
        const QByteArray types = parts.value(u"[Content_Types].xml"_s);
        QVERIFY(!types.isEmpty());
        const QStringList names = Attributes(types, u"Override"_s, u"PartName"_s);
        const QStringList content_types = Attributes(types, u"Override"_s, u"ContentType"_s);
        for (const QString &n : names)
            QVERIFY2(parts.contains(n.mid(1)), qPrintable(n));
        const QStringList main_targets =
            Attributes(parts.value(u"_rels/.rels"_s), u"Relationship"_s, u"Target"_s);
        QCOMPARE(main_targets.size(), 1);
        QCOMPARE(content_types.value(names.indexOf(u'/' + main_targets.first())), main_type);
        for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
            if (!it.key().endsWith(u".rels"_s))
                continue;
            for (const QString &t : Attributes(it.value(), u"Relationship"_s, u"Target"_s))
                QVERIFY2(parts.contains(ResolveTarget(it.key(), t)), qPrintable(it.key() + u" -> "_s + t));
        }
    }

    // The search's own readers take it, and so does the embedded-object layer.
    const xExtractResult text = ReadBack(kind, bytes);
    QVERIFY2(text.ok, qPrintable(text.reason));
    QCOMPARE(text.text.trimmed(), QString());
}

void tst_doc_templates::everyClassHasATemplate()
{
    // No class a user can be offered refuses to make a new document: only the catch-all Package has none.
    for (const xDocClass &c : DocClasses()) {
        if (&c == &PackageDocClass()) {
            QCOMPARE(c.templateKind, xTemplateKind::None);
            continue;
        }
        QVERIFY2(c.templateKind != xTemplateKind::None, qPrintable(c.progId));
        if (TemplateIsConverted(c.templateKind))
            continue;
        const xOleObject o =
            xOleObject::LoadCompoundFile(xOleObject::CreateFromClass(c.progId).SaveCompoundFile());
        QCOMPARE(o.ProgId(), c.progId);
        QVERIFY(!o.NativeBytes().isEmpty());
    }
    // RTF is plain text the word processors take.
    QVERIFY(EmptyDocument(xTemplateKind::Rtf).startsWith("{\\rtf1"));
}

void tst_doc_templates::applicationOpensThem()
{
    if (!RequireLibreOffice())
        QSKIP("LibreOffice is not installed; whether it opens the templates is left out");
    // One LibreOffice run turns every template into a PDF: each opened as the document it claims to be.
    QTemporaryDir dir;
    const QList<std::pair<QString, xTemplateKind>> files = {
        {u"odt"_s, xTemplateKind::Odt},   {u"ods"_s, xTemplateKind::Ods},   {u"odp"_s, xTemplateKind::Odp},
        {u"docx"_s, xTemplateKind::Docx}, {u"xlsx"_s, xTemplateKind::Xlsx}, {u"pptx"_s, xTemplateKind::Pptx},
        {u"rtf"_s, xTemplateKind::Rtf}};
    QStringList args{u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s),
                     u"--headless"_s,
                     u"--norestore"_s,
                     u"--convert-to"_s,
                     u"pdf"_s,
                     u"--outdir"_s,
                     dir.filePath(u"out"_s)};
    for (const auto &[ext, kind] : files) {
        QFile f(dir.filePath(ext + u"."_s + ext));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(EmptyDocument(kind));
        args.append(f.fileName());
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"soffice"_s, args);
    QVERIFY(p.waitForFinished(300000));
    for (const auto &[ext, kind] : files) {
        const QString pdf = dir.filePath(u"out/"_s + ext + u".pdf"_s);
        QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(ext + u": "_s + QString::fromLocal8Bit(p.readAll())));
    }
}

void tst_doc_templates::legacyFormsConvertedOnce_data()
{
    QTest::addColumn<QString>("progid");
    QTest::newRow("doc") << u"Word.Document.8"_s;
    QTest::newRow("xls") << u"Excel.Sheet.8"_s;
    QTest::newRow("ppt") << u"PowerPoint.Show.8"_s;
}

void tst_doc_templates::legacyFormsConvertedOnce()
{
    QFETCH(QString, progid);
    if (!RequireLibreOffice())
        QSKIP("LibreOffice is not installed; the legacy forms are left out");
    const xDocClass *cls = DocClassByProgId(progid);
    QVERIFY(cls && TemplateIsConverted(cls->templateKind));
    QDir(TemplateCacheDir()).removeRecursively();

    // The new object is the storage of its own class, not a packaged file.
    const xOleObject o = xOleObject::LoadCompoundFile(xOleObject::CreateFromClass(progid).SaveCompoundFile());
    QCOMPARE(o.ProgId(), progid);
    QCOMPARE(o.Layout(), xNativeLayout::Storage);
    const QByteArray bytes = EmptyDocument(cls->templateKind);
    QCOMPARE(o.NativeBytes(), bytes);

    // Read back as the search reads a stored document of the class (presentations are not searched).
    if (ContentKindOfClass(progid) != xContentKind::None) {
        QTemporaryDir work;
        const xExtractResult r =
            ExtractStoredContent(EncodeForm1(o.SaveCompoundFile()), false, progid, work.path(), xToolLimits());
        QVERIFY2(r.ok, qPrintable(r.reason));
        QCOMPARE(r.text.trimmed(), QString());
    }

    // Cached: without LibreOffice on the PATH the same file is had again.
    QVERIFY(QDir(TemplateCacheDir()).entryList(QDir::Files).size() == 1);
    const QByteArray path_env = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const bool available = TemplateAvailable(cls->templateKind);
    const QByteArray again = EmptyDocument(cls->templateKind);
    qputenv("PATH", path_env);
    QVERIFY(available);
    QCOMPARE(again, bytes);
    QDir(TemplateCacheDir()).removeRecursively();
}

void tst_doc_templates::legacyFormsWithoutLibreOffice()
{
    QDir(TemplateCacheDir()).removeRecursively();
    const QByteArray path_env = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const bool doc = TemplateAvailable(xTemplateKind::Doc);
    const bool odt = TemplateAvailable(xTemplateKind::Odt);
    bool refused = false;
    try {
        EmptyDocument(xTemplateKind::Xls);
    } catch (const xError &e) {
        refused = e.message().contains(u"LibreOffice"_s);
    }
    qputenv("PATH", path_env);
    QVERIFY(!doc);
    QVERIFY(odt);
    QVERIFY(refused);
    QVERIFY(!TemplateAvailable(xTemplateKind::None));
}

QTEST_GUILESS_MAIN(tst_doc_templates)
#include "tst_doc_templates.moc"
