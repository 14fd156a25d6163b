// Text recognition of pictures with Tesseract: the text a scanned page or an imported image shows, or the
// reason there is none. GUI-free; one call may take seconds, so callers run it off the window's thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

struct xRecognitionResult
{
    bool ok = false;
    QString text;   // with ok: the recognised text (may be empty: a picture without writing)
    QString reason; // without ok: why there is no text

    static xRecognitionResult Text(QString text) { return {true, std::move(text), {}}; }
    static xRecognitionResult Failure(QString reason) { return {false, {}, std::move(reason)}; }
};

// The languages recognised unless the settings say otherwise.
inline constexpr const char *kDefaultOcrLanguages = "eng+rus";

// The folder of Tesseract's language data: TESSDATA_PREFIX (or its tessdata folder) when set, else the
// folders Debian installs them in. Empty when none holds any language.
QString TessdataDir();
// The installed languages of those asked for ("eng+rus", also "eng,rus" or "eng rus"), joined with "+";
// empty when none of them is installed.
QString UsableOcrLanguages(const QString &languages);
// The languages whose data is installed ("eng", "rus", ...), by name.
QStringList InstalledOcrLanguages();
// Whether recognition can run: the library is linked and at least one asked language is installed.
bool OcrAvailable(const QString &languages = QString::fromLatin1(kDefaultOcrLanguages));

// Recognises the text of a picture. dpi is the picture's resolution (0: taken as 300). cancelled is asked
// while recognition runs and stops it with a failure. Never throws.
xRecognitionResult RecogniseImageText(const QImage &image, const QString &languages, int dpi = 0,
                                      const std::function<bool()> &cancelled = {});

// The pages of a PDF that have no text of their own (scans), rendered and recognised.
struct xPdfPageTexts
{
    bool ok = false;
    QString reason;           // without ok: why (the PDF cannot be opened, recognition stopped or failed)
    int page_count = 0;       // pages of the PDF
    QMap<int, QString> pages; // the recognised text of each page without text, by index from 0
};
xPdfPageTexts RecognisePdfPages(const QByteArray &pdf, const QString &languages,
                                const std::function<bool()> &cancelled = {});

// The text of a stored document content (the doc row's bytes, bzip2 when compressed, and its class name):
// an image is recognised; a PDF has the pages without text of their own rendered and recognised (no
// such page: a failure saying so); every other kind fails with "not a picture". Never throws.
xRecognitionResult RecogniseStoredContent(const QByteArray &stored, bool compressed,
                                          const QString &class_name, const QString &languages,
                                          const std::function<bool()> &cancelled = {});
