// Background text recognition: a registry of runners by database, the queue entry point, the runner's
// thread with its own connection, and the one place where a recognised text is to be kept.
#include "core/ocr/recognition_queue.h"

#include "core/db/db_link.h"
#include "core/shell/log.h"
#include "core/shell/reg_vals.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

QString DatabaseKey(bool local, const QString &location)
{
    if (!local)
        return u"server:"_s + location;
    const QFileInfo fi(location);
    return u"local:"_s + QDir::cleanPath(fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath());
}

std::mutex g_registry_mutex;
QHash<QString, xTextRecognizer *> g_recognizers;

} // namespace

void QueueTextRecognition(xDbLink &link, const QList<int> &doc_ids)
{
    if (doc_ids.isEmpty())
        return;
    // The runner reads the documents through a connection of its own: it is told once they are committed.
    link.AfterCommit([key = DatabaseKey(link.IsLocal(), link.Location()), doc_ids] {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        if (xTextRecognizer *r = g_recognizers.value(key))
            r->Enqueue(doc_ids);
    });
}

void StoreRecognisedText(xDbLink &link, int doc_id, const xRecognitionResult &result)
{
    Q_UNUSED(link);
    // TO CONNECT: the search's text store keeps a document's content text. When it is there, this stores
    // result (its text, or "no text" with its reason) as the content text of doc_id through link, so that
    // the search finds the words of scanned pages and imported pictures. Until then the text is only
    // handed to the runner's listener and logged.
    if (result.ok)
        LogLine(u"Recognised text of document %1: %2 characters"_s.arg(doc_id).arg(result.text.size()));
    else
        LogLine(u"No text recognised in document %1: %2"_s.arg(doc_id).arg(result.reason));
}

xTextRecognizer::xTextRecognizer(int db_type, const QString &location, const QString &languages)
    : db_type_(db_type), location_(location), languages_(languages)
{
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        g_recognizers.insert(DatabaseKey(db_type == 1, location), this);
    }
    thread_ = std::thread([this] { Run(); });
}

xTextRecognizer::~xTextRecognizer()
{
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        const QString key = DatabaseKey(db_type_ == 1, location_);
        if (g_recognizers.value(key) == this)
            g_recognizers.remove(key);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void xTextRecognizer::Enqueue(const QList<int> &doc_ids)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int id : doc_ids)
            if (!queue_.contains(id))
                queue_.append(id);
    }
    wake_.notify_all();
}

bool xTextRecognizer::Busy() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return working_ || !queue_.isEmpty();
}

bool xTextRecognizer::WaitIdle(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                          [this] { return !working_ && queue_.isEmpty(); });
}

void xTextRecognizer::SetListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

xRecognitionResult xTextRecognizer::RecogniseDocument(xDbLink &link, int doc_id)
{
    QSqlQuery q = link.Exec(u"select name, document, compressed from doc where id=?"_s, {doc_id});
    if (!q.next())
        return xRecognitionResult::Failure(u"The document no longer exists"_s);
    const QString class_name = q.value(0).toString();
    const QByteArray stored = q.value(1).toByteArray();
    const bool compressed = q.value(2).toInt() == 1;
    q.finish();
    return RecogniseStoredContent(stored, compressed, class_name, languages_, [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return stop_;
    });
}

void xTextRecognizer::Run()
{
    // The connection belongs to this thread; it is made on first need and lives as long as the thread.
    std::shared_ptr<xDbLink> link;
    for (;;) {
        int doc_id = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.isEmpty(); });
            if (stop_)
                break;
            doc_id = queue_.takeFirst();
            working_ = true;
        }
        xRecognitionResult result;
        try {
            if (!link)
                link = db_type_ == 1 ? xDbLink::LocalPrivate(location_) : xDbLink::Server(location_);
            result = RecogniseDocument(*link, doc_id);
            bool stopped = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stopped = stop_;
            }
            // A recognition cut short by the end of the run stores nothing; the next run may do it.
            if (!stopped)
                StoreRecognisedText(*link, doc_id, result);
        } catch (const xError &e) {
            // A failure leaves the document without text; the reason goes to the log, never to a box.
            result = xRecognitionResult::Failure(e.message());
            LogLine(u"Text recognition of document %1 failed: %2"_s.arg(doc_id).arg(e.message()));
        }
        Listener listener;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            listener = listener_;
        }
        if (listener)
            listener(doc_id, result);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            working_ = false;
        }
        wake_.notify_all();
    }
    link.reset();
}

std::unique_ptr<xTextRecognizer> MakeTextRecognizer(const xRegValues &settings, int db_type,
                                                    const QString &location)
{
    if (!settings.AsBoolean(u"ocr_images"_s))
        return nullptr;
    QString languages = settings.AsString(u"ocr_langs"_s);
    if (languages.trimmed().isEmpty())
        languages = QString::fromLatin1(kDefaultOcrLanguages);
    if (!OcrAvailable(languages))
        return nullptr;
    return std::make_unique<xTextRecognizer>(db_type, location, languages);
}
