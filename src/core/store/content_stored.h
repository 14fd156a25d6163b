// What follows when documents' content is stored: their old texts go at once, and the background work on
// their texts (extraction, recognition) is told. That work belongs to the search, above the store, so it
// registers its entry points here; the creation paths and the edit's write-back only announce.
#pragma once

#include <QList>
#include <functional>

class xDbLink;

// Told about documents of a database; runs on the announcing thread and never throws.
using xStoredContentListener = std::function<void(xDbLink &link, const QList<int> &doc_ids)>;

// Where the announcements go from now on: texts for every stored or replaced content, pictures for the
// stored pictures. The search registers them when it makes its first background worker; until then
// nothing runs that could take them.
void ListenToStoredContent(xStoredContentListener texts, xStoredContentListener pictures);

// The documents' content was stored or replaced; called after the transaction that stored it committed.
// Their old text is dropped at once (so it never answers for the new content) and the text listener is
// told; without one, the next search that needs the text extracts it. Never throws.
void AnnounceStoredContent(xDbLink &link, const QList<int> &doc_ids);
// Pictures were stored (their text can only be recognised): the picture listener is told. Never throws.
void AnnounceStoredPictures(xDbLink &link, const QList<int> &doc_ids);
