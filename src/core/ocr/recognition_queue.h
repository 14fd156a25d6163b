// Text recognition in the background: the entry point that storing a picture calls, and the runner that
// recognises queued documents one after another on a thread of its own with its own database connection.
#pragma once

#include "core/ocr/text_recognition.h"

#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class xDbLink;
class xRegValues;

// The content of these documents was stored: when a runner works for their database, they are queued for
// recognition; otherwise (recognition switched off, not installed) nothing happens. Never blocks, never
// throws. Called by the creation paths once the content is written; within a transaction, the runner
// hears of the documents when it commits.
void QueueTextRecognition(xDbLink &link, const QList<int> &doc_ids);

// Where a recognised text goes: the one place that keeps it as the document's content text.
void StoreRecognisedText(xDbLink &link, int doc_id, const xRecognitionResult &result);

// Recognises queued documents of one database. Made by whoever opens the database when the setting
// "ocr_images" is on and OcrAvailable(); QueueTextRecognition finds it by the database's location.
class xTextRecognizer
{
public:
    // db_type 1: location is the local database's folder; 2: a connection string.
    xTextRecognizer(int db_type, const QString &location, const QString &languages);
    // Stops the recognition in progress (its document gets no text) and waits for the thread.
    ~xTextRecognizer();
    xTextRecognizer(const xTextRecognizer &) = delete;
    xTextRecognizer &operator=(const xTextRecognizer &) = delete;

    void Enqueue(const QList<int> &doc_ids);
    // Whether documents are queued or being recognised.
    bool Busy() const;
    // Waits until nothing is queued or being recognised (the command line, tests); false on time-out.
    bool WaitIdle(int timeout_ms);

    // Called on the runner's thread after each document, once its result has been stored.
    using Listener = std::function<void(int doc_id, const xRecognitionResult &result)>;
    void SetListener(Listener listener);

private:
    void Run();
    xRecognitionResult RecogniseDocument(xDbLink &link, int doc_id);

    const int db_type_;
    const QString location_;
    const QString languages_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    QList<int> queue_;
    Listener listener_;
    bool working_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// The runner for the open database when the settings want recognition ("ocr_images", with the languages of
// "ocr_langs") and Tesseract has data for one of those languages; none otherwise.
std::unique_ptr<xTextRecognizer> MakeTextRecognizer(const xRegValues &settings, int db_type,
                                                    const QString &location);
