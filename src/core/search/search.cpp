// The search over the stored texts: candidates from the trigram index (SQLite FTS5, pg_trgm) or a scan in
// the engine, the exact rules applied to them, and the linear reference that applies the rules entry by
// entry.
#include "core/search/search.h"

#include "core/db/db_link.h"
#include "core/db/pvx_dataset.h"
#include "core/db/text_schema.h"
#include "core/search/recognition_queue.h"
#include "core/search/text_match.h"

#include <QHash>
#include <QSqlQuery>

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

QSet<int> IdSet(QSqlQuery q)
{
    QSet<int> ids;
    while (q.next())
        ids.insert(q.value(0).toInt());
    return ids;
}

qsizetype CodePoints(const QString &s)
{
    return s.toUcs4().size();
}

QString LikePattern(QString s)
{
    s.replace(u'\\', u"\\\\"_s);
    s.replace(u'%', u"\\%"_s);
    s.replace(u'_', u"\\_"_s);
    return u'%' + s + u'%';
}

// The stored texts searched through the engine. Every answer is a set of documents whose text is stored.
class IndexedTexts
{
public:
    explicit IndexedTexts(xDbLink &link) : link_(link)
    {
        if (link_.engine() == xDbLink::Engine::SQLite)
            link_.Exec(u"PRAGMA mmap_size = 268435456"_s);
        trigram_ = HasTrigramIndex(link_);
    }

    // Documents whose folded text contains the folded keyword (not empty).
    const QSet<int> &Containing(const QString &folded)
    {
        if (containing_ && containing_key_ == folded)
            return *containing_;
        containing_key_ = folded;
        containing_ = Query(folded);
        return *containing_;
    }

    // Documents whose text is empty.
    QSet<int> Empty()
    {
        return IdSet(link_.Exec(
            u"select doc_id from doc_text where status = %1 and coalesce(body_up, '') = ''"_s.arg(kTextOk)));
    }

    // Of the given documents, those whose text (folded: body_up, else body) holds key as a whole word by
    // MatchWholeWord's rule (equal to it, or its first occurrence between delimiters or the text's ends).
    QSet<int> WholeWord(const QList<int> &ids, bool folded, const QString &key)
    {
        const QString c = folded ? u"body_up"_s : u"body"_s;
        const Functions f = FunctionsOf(link_.engine());
        if (f.pos.isEmpty())
            return Check(ids, folded, [&](const QString &t) { return MatchWholeWord(t, key, false); });
        // The delimiters as bound values, so that no engine's escapes in literals are involved.
        QString delims;
        QVariantList delim_values;
        for (char16_t ch = 0; ch < 128; ++ch)
            if (IsWordDelimiter(QChar(ch))) {
                delims += delims.isEmpty() ? u"?"_s : u", ?"_s;
                delim_values.append(QString(QChar(ch)));
            }
        const QString p = f.pos.arg(c);
        const QString n = QString::number(CodePoints(key));
        const QString before = f.sub.arg(c, p + u" - 1"_s);
        const QString after = f.sub.arg(c, p + u" + "_s + n);
        const QString condition =
            u"(%1 = ? or (%2 > 0 and (%2 = 1 or %3 in (%4)) and (%5 = '' or %5 in (%4))))"_s.arg(
                c, p, before, delims, after);
        // The parameters in the order they appear.
        QVariantList params{key, key, key, key};
        params += delim_values;
        params.append(key);
        params.append(key);
        params += delim_values;
        return Filter(ids, condition, params);
    }

    // Of the given documents, those whose text as extracted holds key exactly as typed.
    QSet<int> ContainsExactly(const QList<int> &ids, const QString &key)
    {
        const Functions f = FunctionsOf(link_.engine());
        if (f.pos.isEmpty())
            return Check(ids, false, [&](const QString &t) { return t.contains(key); });
        return Filter(ids, f.pos.arg(u"body"_s) + u" > 0"_s, {key});
    }

private:
    struct Functions
    {
        QString pos; // the 1-based position of the bound value in %1, 0 when absent
        QString sub; // the one character of %1 at position %2 ('' past the end)
    };
    static Functions FunctionsOf(xDbLink::Engine engine)
    {
        switch (engine) {
        case xDbLink::Engine::SQLite:
            return {u"instr(%1, ?)"_s, u"substr(%1, %2, 1)"_s};
        case xDbLink::Engine::PostgreSQL:
            return {u"strpos(%1, ?)"_s, u"substr(%1, %2, 1)"_s};
        case xDbLink::Engine::MySQL:
            return {u"locate(?, %1)"_s, u"substring(%1, %2, 1)"_s};
        case xDbLink::Engine::Other:
            break;
        }
        return {};
    }

    // Of the given documents, those whose row satisfies the condition (its parameters bound in order).
    QSet<int> Filter(const QList<int> &ids, const QString &condition, const QVariantList &params)
    {
        QSet<int> out;
        for (qsizetype i = 0; i < ids.size(); i += kIdsInSql)
            out.unite(IdSet(link_.Exec(u"select doc_id from doc_text where doc_id in (%1) and %2"_s.arg(
                                           IdList(ids.mid(i, kIdsInSql)), condition),
                                       params)));
        return out;
    }

    // The same tests applied here, for engines without those functions.
    QSet<int> Check(const QList<int> &ids, bool folded, const std::function<bool(const QString &)> &test)
    {
        QSet<int> out;
        const QString column = folded ? u"body_up"_s : u"body"_s;
        for (qsizetype i = 0; i < ids.size(); i += kIdsInSql) {
            QSqlQuery q = link_.Exec(u"select doc_id, %1 from doc_text where doc_id in (%2)"_s.arg(
                column, IdList(ids.mid(i, kIdsInSql))));
            while (q.next())
                if (test(q.value(1).toString()))
                    out.insert(q.value(0).toInt());
        }
        return out;
    }

    QSet<int> Query(const QString &folded)
    {
        const QString ok = QString::number(kTextOk);
        const bool long_key = CodePoints(folded) >= 3;
        switch (link_.engine()) {
        case xDbLink::Engine::SQLite:
            if (long_key) {
                QString phrase = folded;
                phrase.replace(u'"', u"\"\""_s);
                return IdSet(link_.Exec(u"select rowid from doc_text_fts where doc_text_fts match ?"_s,
                                        {u'"' + phrase + u'"'}));
            }
            return IdSet(link_.Exec(u"select doc_id from doc_text where status = "_s + ok +
                                        u" and instr(body_up, ?) > 0"_s,
                                    {folded}));
        case xDbLink::Engine::PostgreSQL:
            if (long_key && trigram_)
                return IdSet(link_.Exec(u"select doc_id from doc_text where status = "_s + ok +
                                            u" and body_up like ? escape '\\'"_s,
                                        {LikePattern(folded)}));
            return IdSet(link_.Exec(u"select doc_id from doc_text where status = "_s + ok +
                                        u" and strpos(body_up, ?) > 0"_s,
                                    {folded}));
        case xDbLink::Engine::MySQL:
            return IdSet(link_.Exec(u"select doc_id from doc_text where status = "_s + ok +
                                        u" and locate(?, body_up) > 0"_s,
                                    {folded}));
        case xDbLink::Engine::Other:
            break;
        }
        QSet<int> out;
        QSqlQuery q = link_.Exec(u"select doc_id, body_up from doc_text where status = "_s + ok);
        while (q.next())
            if (q.value(1).toString().contains(folded))
                out.insert(q.value(0).toInt());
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
    QHash<int, QList<int>> children;
    QSqlQuery q = link.Exec(u"select f_id, f_parent from folders"_s);
    while (q.next())
        children[q.value(1).toInt()].append(q.value(0).toInt());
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

    // Word-processor documents and pictures: the contains test or the whole-word test on their text.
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
                     const std::function<void(int, int)> &progress, const std::function<bool()> &cancelled)
{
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
    }
    return SearchDocuments(link, o);
}

QVector<xDocListRow> SearchResultRows(const std::shared_ptr<xDbLink> &link, const QList<int> &ids)
{
    QHash<int, xDocListRow> rows;
    for (qsizetype i = 0; i < ids.size(); i += kIdsInSql) {
        xPVXDataSet ds(link->SourceType());
        ds.SetConnection(link);
        ds.SetSQL(u"select doc_id, doc_name, doc_type, doc_size, d_created, d_modified, s_icon from doc_refs "
                  u"where doc_id in ("_s +
                  IdList(ids.mid(i, kIdsInSql)) + u')');
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            xDocListRow r;
            r.doc_id = ds.Fields(0).AsInteger();
            r.name = ds.Fields(1).AsString();
            r.type = ds.Fields(2).AsString();
            r.size = ds.Fields(3).AsLargeInt();
            r.created = ds.Fields(4).AsDateTime();
            r.modified = ds.Fields(5).AsDateTime();
            r.s_icon = ds.Fields(6).AsBytes();
            rows.insert(r.doc_id, std::move(r));
        }
    }
    QVector<xDocListRow> out;
    out.reserve(ids.size());
    for (int id : ids)
        if (rows.contains(id))
            out.append(rows.value(id));
    return out;
}
