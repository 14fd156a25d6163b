// Text recognition with libtesseract: the language data found on the system, a picture's text, and the
// text of stored images and of the pages of stored PDFs that have none of their own.
#include "core/ocr/text_recognition.h"

#include "core/db/kinds.h"
#include "core/shell/errors.h"
#include "core/store/compression.h"
#include "core/store/doc_saver.h"
#include "core/store/image_codec.h"
#include "core/store/pdf_document.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Pages of a PDF are rendered at this resolution for recognition, and pictures without one are taken
// to have it: Tesseract reads print of ordinary size best at 300 dots per inch.
constexpr int kRecognitionDpi = 300;

bool HasLanguageData(const QString &dir)
{
    return !dir.isEmpty() && !QDir(dir).entryList({u"*.traineddata"_s}, QDir::Files).isEmpty();
}

struct CancelContext
{
    const std::function<bool()> *cancelled;
};

bool CancelCallback(void *context, int)
{
    const auto *c = static_cast<const CancelContext *>(context);
    return c->cancelled && *c->cancelled && (*c->cancelled)();
}

} // namespace

QString TessdataDir()
{
    QStringList candidates;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        candidates << prefix << QDir(prefix).filePath(u"tessdata"_s);
    candidates << u"/usr/share/tesseract-ocr/5/tessdata"_s << u"/usr/share/tesseract-ocr/4.00/tessdata"_s
               << u"/usr/share/tessdata"_s << u"/usr/local/share/tessdata"_s;
    for (const QString &dir : candidates)
        if (HasLanguageData(dir))
            return QDir::cleanPath(dir);
    return {};
}

QString UsableOcrLanguages(const QString &languages)
{
    const QString dir = TessdataDir();
    if (dir.isEmpty())
        return {};
    QStringList usable;
    static const QRegularExpression separators(u"[+,;\\s]+"_s);
    for (const QString &lang : languages.split(separators, Qt::SkipEmptyParts)) {
        // A language name is a plain word ("eng", "chi_sim"); anything else never reaches a path.
        static const QRegularExpression word(u"^[A-Za-z0-9_]+$"_s);
        if (word.match(lang).hasMatch() && QFileInfo::exists(QDir(dir).filePath(lang + u".traineddata"_s)) &&
            !usable.contains(lang))
            usable.append(lang);
    }
    return usable.join(u'+');
}

QStringList InstalledOcrLanguages()
{
    const QString dir = TessdataDir();
    if (dir.isEmpty())
        return {};
    QStringList names;
    for (const QFileInfo &fi : QDir(dir).entryInfoList({u"*.traineddata"_s}, QDir::Files, QDir::Name)) {
        // "osd" finds a page's orientation and script; it recognises no language of its own.
        if (fi.completeBaseName() != u"osd"_s)
            names.append(fi.completeBaseName());
    }
    return names;
}

bool OcrAvailable(const QString &languages)
{
    return !UsableOcrLanguages(languages).isEmpty();
}

xRecognitionResult RecogniseImageText(const QImage &image, const QString &languages, int dpi,
                                      const std::function<bool()> &cancelled)
{
    if (image.isNull())
        return xRecognitionResult::Failure(u"The picture is empty"_s);
    const QString langs = UsableOcrLanguages(languages);
    if (langs.isEmpty())
        return xRecognitionResult::Failure(
            u"No language data for text recognition is installed (%1)"_s.arg(languages));

    // Leptonica's complaints about pictures it finds no text in ("Error in boxClipToRectangle") are not
    // the program's errors and are not for the user's terminal either.
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
    // Tesseract splits its network over OpenMP threads that spin while they wait for each other: on a
    // busy machine a page then takes minutes instead of a second. Its regions run on the calling thread
    // alone (the setting is this thread's), and throughput comes from recognising pictures side by side.
    omp_set_max_active_levels(0);
    tesseract::TessBaseAPI api;
    const QByteArray data_dir = QFile::encodeName(TessdataDir());
    const QByteArray lang_bytes = langs.toLatin1();
    if (api.Init(data_dir.constData(), lang_bytes.constData(), tesseract::OEM_DEFAULT) != 0)
        return xRecognitionResult::Failure(u"Tesseract could not load the languages %1"_s.arg(langs));
    // Tesseract's own notes ("Detected 286 diacritics") are not for the user's terminal.
    api.SetVariable("debug_file", "/dev/null");
    api.SetPageSegMode(tesseract::PSM_AUTO);
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api.SetSourceResolution(dpi > 0 ? dpi : kRecognitionDpi);

    tesseract::ETEXT_DESC monitor;
    CancelContext context{&cancelled};
    monitor.cancel = &CancelCallback;
    monitor.cancel_this = &context;
    if (api.Recognize(&monitor) != 0) {
        api.End();
        if (cancelled && cancelled())
            return xRecognitionResult::Failure(u"Text recognition was stopped"_s);
        return xRecognitionResult::Failure(u"Tesseract could not recognise the picture"_s);
    }
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    if (cancelled && cancelled())
        return xRecognitionResult::Failure(u"Text recognition was stopped"_s);
    return xRecognitionResult::Text(text ? QString::fromUtf8(text.get()).trimmed() : QString());
}

xRecognitionResult RecogniseStoredContent(const QByteArray &stored, bool compressed,
                                          const QString &class_name, const QString &languages,
                                          const std::function<bool()> &cancelled)
{
    const DocumentKind kind = KindOfClassName(class_name);
    if (kind != DocumentKind::Image && kind != DocumentKind::Pdf)
        return xRecognitionResult::Failure(u"The document is not a picture"_s);
    QByteArray content;
    try {
        content = compressed ? DecompressContent(stored) : stored;
    } catch (const xError &e) {
        return xRecognitionResult::Failure(u"The stored content cannot be read: "_s + e.message());
    }

    if (kind == DocumentKind::Image) {
        const QImage image = DecodeJpeg(content);
        if (image.isNull())
            return xRecognitionResult::Failure(u"The stored picture does not decode"_s);
        // A stored JPEG carries its resolution when it has one; scans are written with theirs.
        const int dpi = image.dotsPerMeterX() > 0 ? int(image.dotsPerMeterX() * 0.0254 + 0.5) : 0;
        return RecogniseImageText(image, languages, dpi >= 70 ? dpi : 0, cancelled);
    }

    const xPdfPageTexts pages = RecognisePdfPages(content, languages, cancelled);
    if (!pages.ok)
        return xRecognitionResult::Failure(pages.reason);
    if (pages.pages.isEmpty())
        return xRecognitionResult::Failure(u"Every page of the PDF document has text of its own"_s);
    return xRecognitionResult::Text(pages.pages.values().join(u"\n\n"_s));
}

xPdfPageTexts RecognisePdfPages(const QByteArray &pdf, const QString &languages,
                                const std::function<bool()> &cancelled)
{
    xPdfPageTexts out;
    // Poppler's complaints about broken files are not the program's errors.
    Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    std::unique_ptr<Poppler::Document> doc = OpenPdfData(pdf);
    if (!doc || doc->isLocked()) {
        out.reason = u"The PDF document cannot be opened"_s;
        return out;
    }
    out.page_count = doc->numPages();
    for (int i = 0; i < out.page_count; ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        if (!page || !page->text(QRectF()).trimmed().isEmpty())
            continue; // a page with text of its own is read by the text extraction
        const QImage picture = page->renderToImage(kRecognitionDpi, kRecognitionDpi);
        const xRecognitionResult r = RecogniseImageText(picture, languages, kRecognitionDpi, cancelled);
        if (!r.ok) {
            out.reason = r.reason;
            out.pages.clear();
            return out;
        }
        out.pages.insert(i, r.text);
    }
    out.ok = true;
    return out;
}
