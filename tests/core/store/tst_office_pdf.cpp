// Office documents converted to PDF by LibreOffice (for their preview and printing): a letter becomes a PDF
// with its text; a file LibreOffice cannot read, or no LibreOffice at all, is a clear error.
#include "core/shell/errors.h"
#include "core/store/office_convert.h"
#include "core/store/office_pdf.h"
#include "support/test_sources.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

// The tests share one scratch folder for the run: inputs are written into it and conversions are
// asked to work under it, so the checks for leftovers look there.
class tst_office_pdf : public QObject
{
    Q_OBJECT
    QTemporaryDir work_;

    // Returns the full path of the written file; a failed or short write ends the whole run, since
    // every later step would read a broken input.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        QFile f(work_.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return f.fileName();
    }
    // When fq_test::ServicesRequired() is true, a missing LibreOffice ends the run instead of
    // letting the test skip.
    bool HaveLibreOffice()
    {
        if (LibreOfficeAvailable())
            return true;
        if (fq_test::ServicesRequired())
            qFatal("LibreOffice is not installed");
        return false;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void letterBecomesPdf();
    void unreadableFileIsAnError();
    void withoutLibreOffice();
};

void tst_office_pdf::letterBecomesPdf()
{
    if (!HaveLibreOffice())
        QSKIP("LibreOffice is not installed");
    const QString rtf = Write(
        u"letter.rtf"_s, "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard Dear landlord\\par}");
    // The PDF is written to a folder of its own, not beside the RTF: the check below finds only
    // letter.pdf there, while work_ also holds letter.rtf.
    const QString pdf = ConvertOfficeToPdf(rtf, work_.path());
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
    QVERIFY(doc);
    QCOMPARE(doc->numPages(), 1);
    QVERIFY(doc->page(0)->text(QRectF()).contains(u"Dear landlord"_s));
    // The conversion's folder holds the PDF alone (LibreOffice's private profile is gone); the caller
    // removes it.
    QDir folder = QFileInfo(pdf).absoluteDir();
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"letter.pdf"_s});
    QVERIFY(folder.removeRecursively());
}

void tst_office_pdf::unreadableFileIsAnError()
{
    if (!HaveLibreOffice())
        QSKIP("LibreOffice is not installed");
    // It begins with the zip signature, so only reading the package shows that it is broken.
    const QString broken = Write(u"broken.docx"_s, "PK\x03\x04 not a package");
    try {
        ConvertOfficeToPdf(broken, work_.path(), 60000);
        QFAIL("a broken file was converted");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(u"could not convert \"broken.docx\""_s), qPrintable(e.message()));
    }
    // Nothing is left behind.
    QCOMPARE(QDir(work_.path()).entryList({u"pdf-*"_s}, QDir::Dirs), QStringList());
}

void tst_office_pdf::withoutLibreOffice()
{
    // PATH points at the scratch folder, which holds no LibreOffice, and is restored before any
    // check, so a failing QVERIFY cannot leave PATH changed for later tests.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", work_.path().toUtf8());
    const bool available = LibreOfficeAvailable();
    QString message;
    try {
        ConvertOfficeToPdf(Write(u"any.odt"_s, "x"), work_.path());
    } catch (const xError &e) {
        message = e.message();
    }
    qputenv("PATH", path);
    QVERIFY(!available);
    // The whole message is compared, so its wording and quoting are fixed; message stays empty
    // when no exception is thrown.
    QCOMPARE(message, u"LibreOffice is not installed: \"any.odt\" cannot be converted to PDF."_s);
}

QTEST_GUILESS_MAIN(tst_office_pdf)
#include "tst_office_pdf.moc"
