// The stored texts of documents: loading entries with their text state, extraction through the helper,
// writing texts with their stamps, folding them again and dropping those of removed documents.
#include "core/search/text_store.h"

#include "core/db/db_link.h"
#include "core/db/text_schema.h"
#include "core/ocr/text_recognition.h"
#include "core/search/text_match.h"
#include "core/shell/errors.h"
#include "core/shell/log.h"
#include "core/store/compression.h"
#include "core/store/doc_saver.h"

#include <QCryptographicHash>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// How long a text write waits for another connection's write.
constexpr int kTextWriteLockWaitMs = 10000;
// Documents read from the database and handed to one helper at a time, and the bytes that may make up.
constexpr int kBatchDocuments = 100;
constexpr qint64 kBatchBytes = 128LL * 1024 * 1024;

QString TextOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString MetaValue(xDbLink &link, const QString &name)
{
    QSqlQuery q = link.Exec(u"select value from doc_text_meta where name = ?"_s, {name});
    return q.next() ? q.value(0).toString() : QString();
}

void SetMetaValue(xDbLink &link, const QString &name, const QString &value)
{
    xDbTransaction txn(link, kTextWriteLockWaitMs);
    link.Exec(u"delete from doc_text_meta where name = ?"_s, {name});
    link.Exec(u"insert into doc_text_meta (name, value) values (?, ?)"_s, {name, value});
    txn.Commit();
}

// Whether a PDF's extracted text has a page without text: ExtractPdfText ends every page with a form feed.
bool HasPageWithoutText(const QString &text)
{
    const QStringList pages = text.split(u'\f');
    for (qsizetype i = 0; i + 1 < pages.size(); ++i)
        if (pages.at(i).trimmed().isEmpty())
            return true;
    return false;
}

// The extracted text with the recognised pages put in their places (at the end when the extracted text
// does not have one part per page, as when it was cut at the size limit).
QString MergePageTexts(const QString &extracted, const xPdfPageTexts &recognised)
{
    QStringList pages = extracted.split(u'\f');
    if (pages.size() == recognised.page_count + 1) {
        for (auto it = recognised.pages.begin(); it != recognised.pages.end(); ++it)
            pages[it.key()] = it.value();
        return pages.join(u'\f');
    }
    return extracted + u'\f' + recognised.pages.values().join(u'\f');
}

// A PDF's extracted text with its pages without text recognised in languages, and the stamp to store it
// with. A recognition stopped by cancelled leaves those pages unread for a later run.
std::pair<xExtractResult, QString> RecognisePdfRest(const xExtractJob &job, xExtractResult extracted,
                                                    const QString &stamp, const QString &languages,
                                                    const std::function<bool()> &cancelled)
{
    if (cancelled && cancelled())
        return {std::move(extracted), RecognisedStamp(stamp, {})};
    xPdfPageTexts pages;
    try {
        pages = RecognisePdfPages(job.compressed ? DecompressContent(job.stored) : job.stored, languages,
                                  cancelled);
    } catch (const xError &e) {
        pages.reason = e.message();
    }
    if (!pages.ok) {
        if (cancelled && cancelled())
            return {std::move(extracted), RecognisedStamp(stamp, {})};
        // Given up for these languages: the text of the other pages is what the document has.
        LogLine(u"Pages of document %1 not recognised: %2"_s.arg(job.doc_id).arg(pages.reason));
        return {std::move(extracted), RecognisedStamp(stamp, languages)};
    }
    return {xExtractResult::Text(MergePageTexts(extracted.text, pages)), RecognisedStamp(stamp, languages)};
}

} // namespace

QString RecognisedStamp(const QString &stamp, const QString &languages)
{
    // A long list of languages is named by its digest, so that the stamp fits its column.
    QString langs = languages;
    if (langs.size() > 40)
        langs = QString::fromLatin1(
            QCryptographicHash::hash(langs.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return stamp + u"|ocr:"_s + langs;
}

bool TextIsCurrent(xContentKind kind, const QString &stored_stamp, const QString &stamp,
                   const QString &ocr_languages)
{
    if (kind != xContentKind::Pdf && kind != xContentKind::Image)
        return stored_stamp == stamp;
    if (ocr_languages.isEmpty())
        return stored_stamp == stamp || stored_stamp.startsWith(stamp + u"|ocr:"_s);
    return stored_stamp == RecognisedStamp(stamp, QString::fromLatin1(kNothingToRecognise)) ||
           stored_stamp == RecognisedStamp(stamp, ocr_languages);
}

QString TextStamp(const QVariant &doc_size, const QVariant &created, const QVariant &modified,
                  const QString &class_name)
{
    return u"%1|%2|%3|%4|%5"_s.arg(doc_size.toString(), created.toString(), modified.toString(), class_name)
        .arg(kExtractorVersion);
}

QVector<xTextEntry> LoadTextEntries(xDbLink &link, const std::optional<QSet<int>> &folders, bool with_body,
                                    bool with_stamp, const std::optional<QSet<int>> &only_ids)
{
    QString sql = u"select r.doc_id, r.doc_name, r.notes, r.doc_size, r.d_created, r.d_modified, d.name, "
                  u"t.status, t.stamp"_s;
    if (with_body)
        sql += u", t.body"_s;
    sql +=
        u" from doc_refs r left join doc d on d.id = r.doc_id left join doc_text t on t.doc_id = r.doc_id"_s;
    QStringList conditions;
    if (folders) {
        if (folders->isEmpty())
            return {};
        conditions.append(u"r.doc_id in (select doc_id from referenc where folder_id in (%1))"_s.arg(
            IdList(QList<int>(folders->begin(), folders->end()))));
    }
    // A long list of documents (a bulk import's) is picked from all entries rather than named in the SQL.
    const bool pick_ids = only_ids && only_ids->size() > kIdsInSql;
    if (only_ids && !pick_ids) {
        if (only_ids->isEmpty())
            return {};
        conditions.append(u"r.doc_id in (%1)"_s.arg(IdList(QList<int>(only_ids->begin(), only_ids->end()))));
    }
    if (!conditions.isEmpty())
        sql += u" where "_s + conditions.join(u" and "_s);
    sql += u" order by r.doc_id"_s;
    QVector<xTextEntry> entries;
    QSqlQuery q = link.Exec(sql);
    while (q.next()) {
        xTextEntry e;
        e.doc_id = q.value(0).toInt();
        if (pick_ids && !only_ids->contains(e.doc_id))
            continue;
        e.name = TextOf(q.value(1));
        e.notes = TextOf(q.value(2));
        e.class_name = q.value(6).toString().trimmed();
        e.status = q.value(7).toInt();
        e.stored_stamp = q.value(8).toString();
        if (with_stamp)
            e.stamp = TextStamp(q.value(3), q.value(4), q.value(5), e.class_name);
        if (with_body)
            e.body = q.value(9).toString();
        entries.append(std::move(e));
    }
    return entries;
}

QList<xTextWork> PendingTextWork(const QVector<xTextEntry> &entries, const QSet<xContentKind> &kinds,
                                 bool all, const QString &ocr_languages)
{
    QList<xTextWork> work;
    QSet<int> seen;
    for (const xTextEntry &e : entries) {
        const xContentKind kind = ContentKindOfClass(e.class_name);
        if (!kinds.contains(kind) || seen.contains(e.doc_id))
            continue;
        if (kind == xContentKind::Image && ocr_languages.isEmpty())
            continue;
        if (all || e.status == 0 || !TextIsCurrent(kind, e.stored_stamp, e.stamp, ocr_languages)) {
            work.append({e.doc_id, e.class_name, e.stamp});
            seen.insert(e.doc_id);
        }
    }
    return work;
}

QList<xTextWork> PendingTextWork(xDbLink &link, const QSet<xContentKind> &kinds, bool all,
                                 const std::optional<QSet<int>> &only_ids, const QString &ocr_languages)
{
    return PendingTextWork(LoadTextEntries(link, std::nullopt, false, true, only_ids), kinds, all,
                           ocr_languages);
}

void StoreDocumentText(xDbLink &link, int doc_id, const QString &stamp, const xExtractResult &result)
{
    const QVariant body = result.ok ? QVariant(result.text) : QVariant(QMetaType(QMetaType::QString));
    const QVariant body_up =
        result.ok ? QVariant(FoldCase(result.text)) : QVariant(QMetaType(QMetaType::QString));
    xDbTransaction txn(link, kTextWriteLockWaitMs);
    link.Exec(u"delete from doc_text where doc_id = ?"_s, {doc_id});
    link.Exec(
        u"insert into doc_text (doc_id, status, reason, stamp, body, body_up) values (?, ?, ?, ?, ?, ?)"_s,
        {doc_id, result.ok ? kTextOk : kTextFailed, result.reason.left(400), stamp, body, body_up});
    txn.Commit();
}

int ExtractTexts(xDbLink &link, const QList<xTextWork> &all_work, const xExtractLimits &limits,
                 const std::function<void(int, int)> &progress, const std::function<bool()> &cancelled,
                 const QString &ocr_languages)
{
    QList<xTextWork> work = all_work;
    work.removeIf([](const xTextWork &w) { return ContentKindOfClass(w.class_name) == xContentKind::Image; });
    int done = 0;
    const int total = int(work.size());
    if (progress)
        progress(0, total);
    auto store = [&](int doc_id, const QString &stamp, const xExtractResult &result) {
        StoreDocumentText(link, doc_id, stamp, result);
        ++done;
        if (progress)
            progress(done, total);
    };
    qsizetype next = 0;
    while (next < work.size()) {
        if (cancelled && cancelled())
            break;
        // One batch: documents read until the count or the size is reached.
        QList<xExtractJob> jobs;
        QHash<int, qsizetype> job_of;
        QHash<int, QString> stamps;
        qint64 bytes = 0;
        while (next < work.size() && jobs.size() < kBatchDocuments && bytes < kBatchBytes) {
            const xTextWork &w = work.at(next++);
            std::optional<xStoredDocument> doc = ReadStoredDocument(link, w.doc_id);
            if (!doc)
                continue; // removed meanwhile
            xExtractJob job;
            job.doc_id = w.doc_id;
            job.class_name = doc->class_name;
            job.stored = std::move(doc->stored);
            job.compressed = doc->compressed;
            bytes += job.stored.size();
            stamps.insert(w.doc_id, w.stamp);
            job_of.insert(w.doc_id, jobs.size());
            jobs.append(std::move(job));
        }
        // PDFs with pages to recognise wait for the end of the batch: the helper goes on meanwhile.
        QList<xExtractOutcome> to_recognise;
        RunExtractBatch(
            jobs, limits,
            [&](xExtractOutcome &&o) {
                const QString stamp = stamps.value(o.doc_id);
                if (ContentKindOfClass(jobs.at(job_of.value(o.doc_id)).class_name) != xContentKind::Pdf) {
                    store(o.doc_id, stamp, o.result);
                } else if (!o.result.ok || !HasPageWithoutText(o.result.text)) {
                    store(o.doc_id, RecognisedStamp(stamp, QString::fromLatin1(kNothingToRecognise)),
                          o.result);
                } else if (ocr_languages.isEmpty()) {
                    store(o.doc_id, RecognisedStamp(stamp, {}), o.result);
                } else {
                    to_recognise.append(std::move(o));
                }
            },
            cancelled);
        for (xExtractOutcome &o : to_recognise) {
            auto [result, stamp] = RecognisePdfRest(jobs.at(job_of.value(o.doc_id)), std::move(o.result),
                                                    stamps.value(o.doc_id), ocr_languages, cancelled);
            store(o.doc_id, stamp, result);
        }
    }
    return done;
}

bool EnsureTextsFolded(xDbLink &link)
{
    const QString identity = FoldIdentity();
    if (MetaValue(link, u"fold"_s) == identity)
        return false;
    QList<int> ids;
    {
        QSqlQuery q = link.Exec(u"select doc_id from doc_text where status = %1"_s.arg(kTextOk));
        while (q.next())
            ids.append(q.value(0).toInt());
    }
    for (qsizetype i = 0; i < ids.size(); i += 200) {
        const QList<int> chunk = ids.mid(i, 200);
        QList<std::pair<int, QString>> texts;
        {
            QSqlQuery q =
                link.Exec(u"select doc_id, body from doc_text where doc_id in (%1)"_s.arg(IdList(chunk)));
            while (q.next())
                texts.append({q.value(0).toInt(), q.value(1).toString()});
        }
        xDbTransaction txn(link, kTextWriteLockWaitMs);
        for (const auto &[id, body] : texts)
            link.Exec(u"update doc_text set body_up = ? where doc_id = ?"_s, {FoldCase(body), id});
        txn.Commit();
    }
    SetMetaValue(link, u"fold"_s, identity);
    return true;
}

void RemoveOrphanTexts(xDbLink &link)
{
    link.Exec(u"delete from doc_text where doc_id not in (select id from doc)"_s);
}

int CountTexts(xDbLink &link, int status)
{
    QSqlQuery q = link.Exec(u"select count(*) from doc_text where status = %1"_s.arg(status));
    return q.next() ? q.value(0).toInt() : 0;
}
