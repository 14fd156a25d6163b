// Conversions of office documents by LibreOffice in headless mode (a page picture for the preview, text
// for the search, PDF for printing): one private profile per run, unique input names, limits, cancelling.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct xOfficeLimits
{
    int seconds = 60;                           // wall-clock time of one conversion
    qint64 memory_bytes = 4096LL * 1024 * 1024; // address space of LibreOffice
};

struct xOfficeOutput
{
    QList<QByteArray> files; // the converted files' contents, in file name order
    QString error;           // why there is none
    bool ok() const { return !files.isEmpty(); }
};

// Whether LibreOffice ("soffice") is installed.
bool LibreOfficeAvailable();

// The import filter LibreOffice must use for a file of this extension, so that content never decides the
// format ("" when its own detection is fine).
QString OfficeImportFilter(const QString &ext);

// Converts input_file, a document of extension ext, to target (a --convert-to argument: "png", "pdf",
// "txt:Text (encoded):UTF8", ...). The work happens in a folder of its own below work_dir, removed
// afterwards; the profile is the run's own, so a LibreOffice the user runs is never involved.
// Conversions of one process run one at a time; cancelled, polled while waiting, ends one early (a newer
// request replacing an older one). Safe to call from any thread.
xOfficeOutput ConvertWithLibreOffice(const QString &input_file, const QString &ext, const QString &target,
                                     const QString &work_dir, const xOfficeLimits &limits = {},
                                     const std::function<bool()> &cancelled = {});
