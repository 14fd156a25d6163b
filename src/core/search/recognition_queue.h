// Text recognition in the background: the entry point that storing a picture calls, the runner that
// recognises queued documents one after another on a thread of its own with its own database connection,
// and the writing of recognised texts into the search's text store.
#pragma once

#include "core/db/doc_worker.h"
#include "core/ocr/text_recognition.h"
#include "core/search/text_store.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class xDbLink;
class xRegValues;

// The content of these documents was stored: when a runner works for their database, they are queued for
// recognition; otherwise (recognition switched off, not installed) nothing happens. Never blocks, never
// throws. The listener for stored pictures (AnnounceStoredPictures), and the indexer's way to hand them on.
void QueueTextRecognition(xDbLink &link, const QList<int> &doc_ids);

// Where a recognised text goes: the one place that keeps a picture's recognised text (or "no text" with the
// reason) as the document's content text in the text store, where the search finds it. stamp is the
// document's TextStamp, read before its content was; languages those it was recognised in.
void StoreRecognisedText(xDbLink &link, int doc_id, const QString &stamp, const QString &languages,
                         const xRecognitionResult &result);

// Recognises the texts of the pictures among work (other kinds are left out) and stores each with
// StoreRecognisedText. A recognition cut short by cancelled stores nothing. progress gets (documents done,
// total). Returns how many were stored.
int RecogniseTexts(xDbLink &link, const QList<xTextWork> &work, const QString &languages,
                   const std::function<void(int, int)> &progress = {},
                   const std::function<bool()> &cancelled = {});

// The languages text is recognised in with these settings ("ocr_langs", the default when empty), only
// those installed; empty when none of them is.
QString OcrLanguages(const xRegValues &settings);
// The languages of the runner working for this database; empty when none runs (recognition switched off
// or not installed).
QString RunningRecognitionLanguages(xDbLink &link);

// Recognises queued documents of one database. Made by whoever opens the database when the setting
// "ocr_images" is on and OcrAvailable(); QueueTextRecognition finds it by the database's location.
// A picture whose text is current is not read again. A PDF is handed to the text extraction with these
// languages (ExtractTexts), which stores its text once with its pages without text recognised; so every
// text row has one writer, the extraction for PDFs and the recognition for pictures. Other kinds get
// nothing.
class xTextRecognizer : public xDocumentWorker
{
public:
    // location is the local database's folder, or a server's connection string. languages are cut to
    // those installed (UsableOcrLanguages).
    xTextRecognizer(DataSourceType db_type, const QString &location, const QString &languages);
    // Stops the recognition in progress (its document gets no text) and waits for the thread.
    ~xTextRecognizer() override;

    // Called on the runner's thread after each document, once its result has been stored: the document's
    // text as stored (a picture's text or a PDF's merged text), or why it has none.
    using Listener = std::function<void(int doc_id, const xRecognitionResult &result)>;
    void SetListener(Listener listener);

    // The installed languages it recognises in.
    const QString &Languages() const { return languages_; }

private:
    void Work(xDbLink &link, const QList<int> &doc_ids) override;
    void WorkFailed(const QList<int> &doc_ids, const QString &message) override;
    xRecognitionResult ProcessDocument(xDbLink &link, int doc_id);
    void Tell(int doc_id, const xRecognitionResult &result);

    const QString languages_;
    Listener listener_;
};

// The runner for the open database when the settings want recognition ("ocr_images", with the languages of
// "ocr_langs") and Tesseract has data for one of those languages; none otherwise.
std::unique_ptr<xTextRecognizer> MakeTextRecognizer(const xRegValues &settings, DataSourceType db_type,
                                                    const QString &location);
