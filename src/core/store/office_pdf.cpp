// Office documents converted to PDF by LibreOffice for the preview and for printing.
#include "core/store/office_pdf.h"

#include "core/shell/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

bool OfficeConverterAvailable()
{
    return !QStandardPaths::findExecutable(u"soffice"_s).isEmpty();
}

QString ConvertOfficeToPdf(const QString &document_file, const QString &work_dir, int timeout_ms)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        throw xError(u"LibreOffice is not installed: \"%1\" cannot be converted to PDF."_s.arg(
            QFileInfo(document_file).fileName()));
    QTemporaryDir out(QDir(work_dir).filePath(u"pdf-XXXXXX"_s));
    if (!out.isValid())
        throw xError(u"Cannot make a folder for the conversion in \"%1\""_s.arg(work_dir));
    out.setAutoRemove(false);
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // A profile of its own, so a running LibreOffice of the user is neither used nor disturbed.
    p.start(soffice, {u"-env:UserInstallation=file://"_s + out.path() + u"/profile"_s, u"--headless"_s,
                      u"--norestore"_s, u"--nolockcheck"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s,
                      out.path(), document_file});
    const bool finished = p.waitForFinished(timeout_ms);
    const bool timed_out = !finished && p.error() == QProcess::Timedout;
    if (timed_out) {
        p.kill();
        p.waitForFinished();
    }
    const QString pdf = QDir(out.path()).filePath(QFileInfo(document_file).completeBaseName() + u".pdf"_s);
    QDir(out.path() + u"/profile"_s).removeRecursively();
    if (!finished || !QFileInfo(pdf).isFile() || QFileInfo(pdf).size() == 0) {
        QDir(out.path()).removeRecursively();
        const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed().section(u'\n', -1);
        const QString name = QFileInfo(document_file).fileName();
        if (timed_out)
            throw xError(
                u"LibreOffice took longer than %1 seconds to convert \"%2\" to PDF."_s.arg(timeout_ms / 1000)
                    .arg(name));
        if (!finished)
            throw xError(u"LibreOffice could not be started to convert \"%1\" to PDF."_s.arg(name));
        throw xError(u"LibreOffice could not convert \"%1\" to PDF%2"_s.arg(
            name, said.isEmpty() ? u"."_s : u": "_s + said));
    }
    return pdf;
}
