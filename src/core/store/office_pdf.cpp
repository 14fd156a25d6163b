// Office documents converted to PDF by LibreOffice for the preview and for printing.
#include "core/store/office_pdf.h"

#include "core/shell/errors.h"
#include "core/store/office_convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

QString ConvertOfficeToPdf(const QString &document_file, const QString &work_dir, int timeout_ms)
{
    const QFileInfo source(document_file);
    if (!LibreOfficeAvailable())
        throw xError(
            u"LibreOffice is not installed: \"%1\" cannot be converted to PDF."_s.arg(source.fileName()));
    xOfficeLimits limits;
    // Rounds down to whole seconds with a floor of one: 120000 ms gives 120 s, and 500 ms gives 1
    // s.
    limits.seconds = std::max(1, timeout_ms / 1000);
    const xOfficeOutput out =
        ConvertWithLibreOffice(document_file, source.suffix(), u"pdf"_s, work_dir, limits);
    if (!out.ok())
        throw xError(u"LibreOffice could not convert \"%1\" to PDF: %2."_s.arg(source.fileName(), out.error));
    QTemporaryDir folder(QDir(work_dir).filePath(u"pdf-XXXXXX"_s));
    if (!folder.isValid())
        throw xError(u"Cannot make a folder for the conversion in \"%1\""_s.arg(work_dir));
    // completeBaseName keeps the inner dots: "report.v2.docx" gives "report.v2.pdf". Only the
    // first converted file is written.
    const QString pdf = QDir(folder.path()).filePath(source.completeBaseName() + u".pdf"_s);
    QFile f(pdf);
    if (!f.open(QIODevice::WriteOnly) || f.write(out.files.first()) != out.files.first().size())
        throw xError(u"Cannot write \"%1\": %2"_s.arg(pdf, f.errorString()));
    // The folder is kept only once the PDF is fully written. A throw before this line lets the
    // QTemporaryDir remove the folder together with any partial file.
    folder.setAutoRemove(false);
    return pdf;
}
