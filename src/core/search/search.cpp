// The search over the stored texts: candidates from the trigram index (SQLite FTS5, pg_trgm) or a scan in
// the engine, the exact rules applied to them, and the linear reference that applies the rules entry by
// entry.
#include "core/search/search.h"

#include "core/db/db_link.h"
#include "core/db/folder_ops.h"
#include "core/db/text_table.h"
#include "core/search/recognition_queue.h"
#include "core/search/text_match.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

enum class Verdict
{
    NotTested, // no content test applies to the entry
    NoHit,
    Hit,      // a content hit (the name and notes may hit too)
    Matches,  // the entry matches at once (spreadsheet or PDF content)
    Excluded, // the entry does not match at all (a PDF that cannot be read)
};

// The one content test that applies to an entry, in the order of the dialog's boxes.
xContentKind TestedKind(const xSearchOptions &o, xContentKind kind)
{
    if (o.word && kind == xContentKind::Word)
        return xContentKind::Word;
    if (o.excel && kind == xContentKind::Sheet)
        return xContentKind::Sheet;
    if (o.presentations && kind == xContentKind::Presentation)
        return xContentKind::Presentation;
    if (o.pdf && kind == xContentKind::Pdf)
        return xContentKind::Pdf;
    if (o.images && kind == xContentKind::Image)
        return xContentKind::Image;
    return xContentKind::None;
}

// The contains or whole-word test of the options on a text; folded is the keyword folded once.
bool TextHit(const xSearchOptions &o, const QString &folded, const QString &text)
{
    if (o.case_insensitive) {
        const QString t = FoldCase(text);
        return o.whole_words ? MatchWholeWord(t, folded, false) : ContainsFolded(t, folded);
    }
    return o.whole_words ? MatchWholeWord(text, o.keyword, false) : ContainsText(text, o.keyword, false);
}

// Name, notes and the content verdict together.
bool Decide(const xSearchOptions &o, const QString &folded, const xTextEntry &e, Verdict content)
{
    if (content == Verdict::Excluded)
        return false;
    if (content == Verdict::Matches || content == Verdict::Hit)
        return true;
    return (o.in_name && TextHit(o, folded, e.name)) || (o.in_notes && TextHit(o, folded, e.notes));
}

// The content verdict of one entry from its own text.
Verdict LinearVerdict(const xSearchOptions &o, const QString &folded, const xTextEntry &e)
{
    switch (TestedKind(o, ContentKindOfClass(e.class_name))) {
    case xContentKind::Word:
    case xContentKind::Presentation:
    case xContentKind::Image: // a picture's recognised text is tested as a word-processor text is
        return e.status == kTextOk && TextHit(o, folded, e.body) ? Verdict::Hit : Verdict::NoHit;
    case xContentKind::Sheet:
        return e.status == kTextOk && SheetContains(e.body, o.keyword) ? Verdict::Matches : Verdict::NoHit;
    case xContentKind::Pdf:
        if (e.status == kTextFailed)
            return Verdict::Excluded;
        return e.status == kTextOk && ContainsText(e.body, o.keyword, o.case_insensitive) ? Verdict::Matches
                                                                                          : Verdict::NoHit;
    case xContentKind::None:
        break;
    }
    return Verdict::NotTested;
}

// The stored texts searched through the engine. Every answer is a set of documents whose text is stored.
class IndexedTexts
{
public:
    explicit IndexedTexts(xDbLink &link) : link_(link)
    {
        PrepareTextReads(link_);
        trigram_ = HasTrigramIndex(link_);
    }

    // Documents whose folded text contains the folded keyword (not empty).
    const QSet<int> &Containing(const QString &folded)
    {
        if (containing_ && containing_key_ == folded)
            return *containing_;
        containing_key_ = folded;
        containing_ = TextsContaining(link_, folded, trigram_);
        return *containing_;
    }

    // Documents whose text is empty.
    QSet<int> Empty() { return EmptyTexts(link_); }

    // Of the given documents, those whose text (folded: body_up, else body) holds key as a whole word by
    // MatchWholeWord's rule (equal to it, or an occurrence between delimiters or the text's ends).
    QSet<int> WholeWord(const QList<int> &ids, bool folded, const QString &key)
    {
        auto whole_word = [&](const QString &t) { return MatchWholeWord(t, key, false); };
        if (!EngineFindsInTexts(link_))
            return Check(ids, folded, whole_word);
        QList<QChar> delimiters;
        for (char16_t ch = 0; ch < 128; ++ch)
            if (IsWordDelimiter(QChar(ch)))
                delimiters.append(QChar(ch));
        // The engine answers for texts whose first occurrence is a whole word; the others are read and
        // their later occurrences tested here.
        QSet<int> hits = TextsHoldingWord(link_, ids, folded, key, delimiters);
        QList<int> rest;
        for (int id : ids)
            if (!hits.contains(id))
                rest.append(id);
        return hits.unite(Check(rest, folded, whole_word));
    }

    // Of the given documents, those whose text as extracted holds key exactly as typed.
    QSet<int> ContainsExactly(const QList<int> &ids, const QString &key)
    {
        if (!EngineFindsInTexts(link_))
            return Check(ids, false, [&](const QString &t) { return t.contains(key); });
        return TextsHoldingExactly(link_, ids, key);
    }

private:
    // The same tests applied here, for engines that cannot make them.
    QSet<int> Check(const QList<int> &ids, bool folded, const std::function<bool(const QString &)> &test)
    {
        QSet<int> out;
        for (const auto &[id, text] : ReadTexts(link_, ids, folded))
            if (test(text))
                out.insert(id);
        return out;
    }

    xDbLink &link_;
    bool trigram_ = false;
    QString containing_key_;
    std::optional<QSet<int>> containing_;
};

std::optional<QSet<int>> FolderFilter(xDbLink &link, const xSearchOptions &o)
{
    if (!o.selected_folder)
        return std::nullopt;
    return SearchFolderSet(link, o.folder_id, o.include_subfolders);
}

} // namespace

QSet<xContentKind> xSearchOptions::ContentKinds() const
{
    QSet<xContentKind> kinds;
    if (word)
        kinds.insert(xContentKind::Word);
    if (excel)
        kinds.insert(xContentKind::Sheet);
    if (presentations)
        kinds.insert(xContentKind::Presentation);
    if (pdf)
        kinds.insert(xContentKind::Pdf);
    if (images)
        kinds.insert(xContentKind::Image);
    return kinds;
}

QSet<int> SearchFolderSet(xDbLink &link, int folder_id, bool include_subfolders)
{
    QSet<int> set{folder_id};
    if (!include_subfolders)
        return set;
    const QHash<int, QList<int>> children = FolderChildren(link);
    QList<int> queue{folder_id};
    while (!queue.isEmpty()) {
        const int f = queue.takeFirst();
        for (int c : children.value(f))
            if (!set.contains(c)) {
                set.insert(c);
                queue.append(c);
            }
    }
    return set;
}

QList<int> LinearSearch(xDbLink &link, const xSearchOptions &o)
{
    QList<int> hits;
    const QVector<xTextEntry> entries = LoadTextEntries(link, FolderFilter(link, o), true, false);
    const QString folded = FoldCase(o.keyword);
    for (const xTextEntry &e : entries)
        if (Decide(o, folded, e, LinearVerdict(o, folded, e)))
            hits.append(e.doc_id);
    return hits;
}

QList<int> SearchDocuments(xDbLink &link, const xSearchOptions &o)
{
    const QVector<xTextEntry> entries = LoadTextEntries(link, FolderFilter(link, o), false, false);
    IndexedTexts texts(link);
    const QString folded = FoldCase(o.keyword);

    // The documents of each tested kind with a stored text.
    QHash<xContentKind, QList<int>> with_text;
    for (const xTextEntry &e : entries) {
        const xContentKind k = TestedKind(o, ContentKindOfClass(e.class_name));
        if (k != xContentKind::None && e.status == kTextOk)
            with_text[k].append(e.doc_id);
    }
    auto only = [](const QSet<int> &set, const QList<int> &ids) {
        QList<int> out;
        for (int id : ids)
            if (set.contains(id))
                out.append(id);
        return out;
    };

    // Word-processor documents, presentations and pictures: the contains test or the whole-word test on
    // their text.
    auto text_hits = [&](const QList<int> &ids) {
        if (ids.isEmpty())
            return QSet<int>();
        if (o.whole_words) {
            if (o.keyword.isEmpty())
                return texts.Empty();
            const QList<int> cand = only(texts.Containing(folded), ids);
            return o.case_insensitive ? texts.WholeWord(cand, true, folded)
                                      : texts.WholeWord(cand, false, o.keyword);
        }
        if (o.keyword.isEmpty())
            return QSet<int>();
        return o.case_insensitive ? texts.Containing(folded)
                                  : texts.ContainsExactly(only(texts.Containing(folded), ids), o.keyword);
    };
    const QSet<int> word_hits = text_hits(with_text.value(xContentKind::Word));
    const QSet<int> slide_hits = text_hits(with_text.value(xContentKind::Presentation));
    const QSet<int> image_hits = text_hits(with_text.value(xContentKind::Image));
    // Spreadsheets: a cell holding the keyword in any case.
    QSet<int> sheet_hits;
    if (with_text.contains(xContentKind::Sheet) && !folded.isEmpty() && !folded.contains(u'\n'))
        sheet_hits = texts.Containing(folded);
    // PDF documents: the contains test.
    QSet<int> pdf_hits;
    if (const QList<int> ids = with_text.value(xContentKind::Pdf); !ids.isEmpty() && !o.keyword.isEmpty()) {
        pdf_hits = o.case_insensitive ? texts.Containing(folded)
                                      : texts.ContainsExactly(only(texts.Containing(folded), ids), o.keyword);
    }

    QList<int> hits;
    for (const xTextEntry &e : entries) {
        Verdict v = Verdict::NotTested;
        switch (TestedKind(o, ContentKindOfClass(e.class_name))) {
        case xContentKind::Word:
            v = e.status == kTextOk && word_hits.contains(e.doc_id) ? Verdict::Hit : Verdict::NoHit;
            break;
        case xContentKind::Presentation:
            v = e.status == kTextOk && slide_hits.contains(e.doc_id) ? Verdict::Hit : Verdict::NoHit;
            break;
        case xContentKind::Image:
            v = e.status == kTextOk && image_hits.contains(e.doc_id) ? Verdict::Hit : Verdict::NoHit;
            break;
        case xContentKind::Sheet:
            v = e.status == kTextOk && sheet_hits.contains(e.doc_id) ? Verdict::Matches : Verdict::NoHit;
            break;
        case xContentKind::Pdf:
            if (e.status == kTextFailed)
                v = Verdict::Excluded;
            else
                v = e.status == kTextOk && pdf_hits.contains(e.doc_id) ? Verdict::Matches : Verdict::NoHit;
            break;
        case xContentKind::None:
            break;
        }
        if (Decide(o, folded, e, v))
            hits.append(e.doc_id);
    }
    return hits;
}

QList<xTextWork> TextWorkForSearch(xDbLink &link, const xSearchOptions &o)
{
    const QSet<xContentKind> kinds = o.ContentKinds();
    if (kinds.isEmpty())
        return {};
    return PendingTextWork(LoadTextEntries(link, FolderFilter(link, o), false, true), kinds, false,
                           o.ocr_languages);
}

QList<int> RunSearch(xDbLink &link, const xSearchOptions &o, const xExtractLimits &limits,
                     const std::function<void(int, int)> &progress, const std::function<bool()> &cancelled,
                     xSearchCoverage *coverage)
{
    bool stopped = false;
    if (!o.ContentKinds().isEmpty()) {
        EnsureTextsFolded(link);
        QList<xTextWork> extract = TextWorkForSearch(link, o);
        QList<xTextWork> recognise;
        for (qsizetype i = extract.size() - 1; i >= 0; --i)
            if (ContentKindOfClass(extract.at(i).class_name) == xContentKind::Image)
                recognise.prepend(extract.takeAt(i));
        // One progress over both: the extraction's documents first, then the pictures.
        const int total = int(extract.size() + recognise.size());
        int offset = 0;
        auto step = [&](int done, int) {
            if (progress)
                progress(offset + done, total);
        };
        if (!extract.isEmpty())
            ExtractTexts(link, extract, limits, step, cancelled, o.ocr_languages);
        offset = int(extract.size());
        if (!recognise.isEmpty() && !(cancelled && cancelled()))
            RecogniseTexts(link, recognise, o.ocr_languages, step, cancelled);
        stopped = total > 0 && cancelled && cancelled();
    }
    const QList<int> hits = SearchDocuments(link, o);
    if (coverage) {
        *coverage = {};
        if (stopped) {
            // The documents whose text is still to be made were searched by name and notes only.
            const int left = int(TextWorkForSearch(link, o).size());
            coverage->total = int(LoadTextEntries(link, FolderFilter(link, o), false, false).size());
            coverage->searched = std::max(0, coverage->total - left);
            coverage->complete = left == 0;
        }
    }
    return hits;
}
