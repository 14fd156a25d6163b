// Icons drawn after the import: the note of documents whose icons are still to be drawn, and the worker
// that draws them.
#include "core/store/icon_maker.h"

#include "core/db/db_link.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/kinds.h"
#include "core/shell/log.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

xWorkerRegistry<xIconMaker> g_icon_makers;

// How long the worker waits for another connection that is writing (an import commits every half second).
constexpr int kIconLockWaitMs = 10000;
// Icons are drawn and written a few documents at a time, so the list shows them as they come without
// commits (and their syncs to disk) per document.
constexpr int kIconsPerGroup = 16;

} // namespace

void QueueIconDrawing(xDbLink &link, const QList<int> &doc_ids)
{
    if (doc_ids.isEmpty())
        return;
    g_icon_makers.With(link.IsLocal(), link.Location(), [&](xIconMaker &maker) { maker.Enqueue(doc_ids); });
}

xIconMaker::xIconMaker(DataSourceType db_type, const QString &location)
    : xDocumentWorker(db_type, location, false)
{
    g_icon_makers.Add(this, db_type == DataSourceType::Local, location);
    Start();
}

xIconMaker::~xIconMaker()
{
    g_icon_makers.Remove(this, db_type_ == DataSourceType::Local, location_);
    Stop();
}

void xIconMaker::SetListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

namespace {

// The icons of a stored image or PDF drawn from its content (decompressed): a photo's picture, a PDF's
// first page. Empty when the content gives none (other kinds, content that does not decode).
IconPair ContentIcons(const QString &class_name, const QByteArray &content)
{
    switch (KindOfClassName(class_name.trimmed())) {
    case DocumentKind::Pdf:
        return PdfIcons(content);
    case DocumentKind::Image:
        if (const QImage picture = PhotoIconPicture(content); !picture.isNull())
            return MakeIconPair(picture);
        return {};
    default:
        return {};
    }
}

// The icons drawn from the document's stored content; empty when it is gone or its content gives none.
IconPair DrawDocumentIcons(xDbLink &link, int doc_id)
{
    const std::optional<xStoredDocument> doc = ReadStoredDocument(link, doc_id);
    if (!doc)
        return {};
    IconPair icons;
    try {
        icons = ContentIcons(doc->class_name, doc->Content());
    } catch (const xError &e) {
        LogLine(u"No icons drawn for document %1: %2"_s.arg(doc_id).arg(e.message()));
    }
    if (icons.large.isEmpty() || icons.small.isEmpty()) {
        LogLine(u"Document %1 keeps its kind's icons: its content gives none"_s.arg(doc_id));
        return {};
    }
    return icons;
}

} // namespace

void xIconMaker::Work(xDbLink &link, const QList<int> &doc_ids)
{
    for (qsizetype next = 0; next < doc_ids.size() && !Stopping(); next += kIconsPerGroup) {
        // A group is taken first, in a transaction of its own: a document whose content brings the
        // program down while it is drawn is not drawn again at every start (it keeps its kind's icons),
        // and another program drawing for the same database takes other documents.
        QList<int> mine;
        {
            xDbTransaction txn(link, kIconLockWaitMs);
            for (int id : doc_ids.mid(next, kIconsPerGroup))
                if (TakeIconWork(link, id))
                    mine.append(id);
            txn.Commit();
        }
        if (mine.isEmpty())
            continue;
        QList<std::pair<int, IconPair>> drawn;
        QList<int> left; // taken but not drawn: the worker was stopped
        for (int id : mine) {
            if (Stopping())
                left.append(id);
            else
                drawn.append({id, DrawDocumentIcons(link, id)});
        }
        QList<int> done;
        xDbTransaction txn(link, kIconLockWaitMs);
        for (const auto &[id, icons] : drawn) {
            if (!icons.large.isEmpty())
                WriteEntryIcons(link, id, icons);
            done.append(id);
        }
        for (int id : left)
            NoteIconsLater(link, id);
        txn.Commit();
        Listener listener;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            listener = listener_;
        }
        if (listener && !done.isEmpty())
            listener(done);
    }
}

void xIconMaker::WorkFailed(const QList<int> &doc_ids, const QString &message)
{
    // Those not taken yet stay noted: the next listing or start draws them.
    LogLine(u"Icons of %1 documents not drawn: %2"_s.arg(doc_ids.size()).arg(message));
}
