// The announcements of stored content and the listeners the search registers for them.
#include "core/store/content_stored.h"

#include "core/db/text_table.h"
#include "core/shell/errors.h"
#include "core/shell/log.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Announcements come from the window's thread and from the threads that store imports.
std::mutex g_mutex;
xStoredContentListener g_texts;
xStoredContentListener g_pictures;

xStoredContentListener Listener(const xStoredContentListener &which)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return which;
}

} // namespace

void ListenToStoredContent(xStoredContentListener texts, xStoredContentListener pictures)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_texts = std::move(texts);
    g_pictures = std::move(pictures);
}

void AnnounceStoredContent(xDbLink &link, const QList<int> &doc_ids)
{
    if (doc_ids.isEmpty())
        return;
    try {
        ForgetDocumentTexts(link, doc_ids);
    } catch (const xError &e) {
        // A database without text tables has nothing to forget; the search reports what it misses.
        LogLine(u"Stored text not dropped: "_s + e.message());
    }
    if (const xStoredContentListener texts = Listener(g_texts))
        texts(link, doc_ids);
}

void AnnounceStoredPictures(xDbLink &link, const QList<int> &doc_ids)
{
    if (doc_ids.isEmpty())
        return;
    if (const xStoredContentListener pictures = Listener(g_pictures))
        pictures(link, doc_ids);
}
