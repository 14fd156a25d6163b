// The text store's tables: their creation per engine (and addition to databases made before they
// existed), the stored texts, their folding, and the search's questions to them.
#include "core/db/text_table.h"

#include "core/db/catalog.h"
#include "core/db/db_link.h"
#include "core/db/id_lists.h"
#include "core/db/referenc_table.h"

using namespace Qt::StringLiterals;

namespace {

// How long a text write waits for another connection's write.
constexpr int kTextWriteLockWaitMs = 10000;
// Texts folded again per transaction.
constexpr qsizetype kRefoldPerTransaction = 200;

// Runs a statement for an optional part (an index extension, a trigger), which is left out where the
// engine refuses it. Inside a transaction (a migration) it runs in a savepoint on PostgreSQL, where a
// failed statement would otherwise end the whole transaction.
void TryExec(xDbLink &link, const QString &sql)
{
    try {
        if (link.engine() == xDbLink::Engine::PostgreSQL && link.Depth() > 0) {
            xDbTransaction savepoint(link);
            link.Exec(sql);
            savepoint.Commit();
        } else {
            link.Exec(sql);
        }
    } catch (const xError &) {
        // Left out.
    }
}

// MySQL's TEXT type is too small for long documents, so it gets LONGTEXT; SQLite and PostgreSQL
// TEXT have no such limit, and an unknown engine is also given TEXT.
QString LongText(xDbLink::Engine engine)
{
    switch (engine) {
    case xDbLink::Engine::SQLite:
    case xDbLink::Engine::PostgreSQL:
        return u"TEXT"_s;
    case xDbLink::Engine::MySQL:
        return u"LONGTEXT"_s;
    case xDbLink::Engine::Other:
        break;
    }
    return u"TEXT"_s;
}

// The FTS5 table stores no text of its own: it reads body_up from doc_text by rowid = doc_id. The
// three triggers keep it in step with every insert, delete and update. An external-content FTS5
// index has to be told the old value to delete it, which is why the 'delete' command passes
// old.body_up. These statements use Exec rather than TryExec, so a failure throws out of
// EnsureTextTables.
void CreateSqliteIndex(xDbLink &link)
{
    link.Exec(u"create virtual table doc_text_fts using fts5(body_up, content='doc_text', "
              u"content_rowid='doc_id', tokenize='trigram case_sensitive 1')"_s);
    link.Exec(u"create trigger doc_text_ai after insert on doc_text begin "
              u"insert into doc_text_fts(rowid, body_up) values (new.doc_id, new.body_up); end"_s);
    link.Exec(u"create trigger doc_text_ad after delete on doc_text begin "
              u"insert into doc_text_fts(doc_text_fts, rowid, body_up) values ('delete', old.doc_id, "
              u"old.body_up); end"_s);
    link.Exec(u"create trigger doc_text_au after update on doc_text begin "
              u"insert into doc_text_fts(doc_text_fts, rowid, body_up) values ('delete', old.doc_id, "
              u"old.body_up); "
              u"insert into doc_text_fts(rowid, body_up) values (new.doc_id, new.body_up); end"_s);
}

void EnsureDocTrigger(xDbLink &link)
{
    switch (link.engine()) {
    case xDbLink::Engine::SQLite:
        TryExec(link, u"create trigger if not exists doc_text_gone after delete on doc begin "
                      u"delete from doc_text where doc_id = old.id; end"_s);
        break;
    case xDbLink::Engine::PostgreSQL: {
        // PostgreSQL's create trigger has no "if not exists", so the catalogue is checked first
        // and an existing trigger is left in place. finish() releases the result before the next
        // statements run on the same link.
        QSqlQuery q = link.Exec(u"select count(*) from pg_trigger where tgname = 'doc_text_gone'"_s);
        if (q.next() && q.value(0).toInt() > 0)
            break;
        q.finish();
        TryExec(link, u"create or replace function doc_text_gone() returns trigger language plpgsql as "
                      u"$$ begin delete from doc_text where doc_id = old.id; return old; end $$"_s);
        TryExec(link, u"create trigger doc_text_gone after delete on doc for each row "
                      u"execute function doc_text_gone()"_s);
        break;
    }
    case xDbLink::Engine::MySQL:
        TryExec(link, u"create trigger if not exists doc_text_gone after delete on doc for each row "
                      u"delete from doc_text where doc_id = old.id"_s);
        break;
    case xDbLink::Engine::Other:
        break;
    }
}

} // namespace

// Each drop goes through TryExec, so a table that is already missing (for example the FTS table on
// engines other than SQLite) does not stop the other drops.
void DropTextTables(xDbLink &link)
{
    for (const QString &sql :
         {u"drop table doc_text_fts"_s, u"drop table doc_text"_s, u"drop table doc_text_meta"_s})
        TryExec(link, sql);
}

void EnsureTextTables(xDbLink &link)
{
    const xDbLink::Engine engine = link.engine();
    // The table and its engine-specific index are made only together with the table, while the
    // covering indexes, the meta table and the trigger below are checked on every call. That is
    // how a database created before they existed gets them.
    if (!TableExists(link, u"doc_text"_s)) {
        const QString body = LongText(engine);
        // Both %1 markers receive the same type, so body and body_up always share a type.
        QString create =
            u"create table doc_text (doc_id INTEGER not null primary key, status INTEGER not null, "
            u"reason VARCHAR(400), stamp VARCHAR(200), body %1, body_up %1)"_s.arg(body);
        // The binary collation makes MySQL compare the texts code point by code point, so case is
        // kept in comparisons and in locate.
        if (engine == xDbLink::Engine::MySQL)
            create += u" character set utf8mb4 collate utf8mb4_bin"_s;
        link.Exec(create);
        if (engine == xDbLink::Engine::SQLite)
            CreateSqliteIndex(link);
        if (engine == xDbLink::Engine::PostgreSQL) {
            // Either statement may be refused (for example without the rights to create the
            // extension). HasTrigramIndex then reports false, and TextsContaining falls back to
            // strpos.
            TryExec(link, u"create extension if not exists pg_trgm"_s);
            TryExec(link, u"create index doc_text_trgm on doc_text using gin (body_up gin_trgm_ops)"_s);
        }
    }
    // The search reads every entry's class and text status: covering indexes let it do so without
    // touching the rows, which hold the documents and their texts.
    TryExec(link, u"create index if not exists doc_text_state on doc_text (doc_id, status, stamp)"_s);
    TryExec(link, u"create index if not exists doc_text_docname on doc (id, name)"_s);
    if (!TableExists(link, u"doc_text_meta"_s))
        link.Exec(
            u"create table doc_text_meta (name VARCHAR(40) not null primary key, value VARCHAR(400))"_s);
    EnsureDocTrigger(link);
}

bool HasTrigramIndex(xDbLink &link)
{
    switch (link.engine()) {
    // The FTS table is always created along with doc_text, and a failure there throws, so a SQLite
    // database that has doc_text also has the index.
    case xDbLink::Engine::SQLite:
        return true;
    case xDbLink::Engine::PostgreSQL: {
        QSqlQuery q = link.Exec(u"select count(*) from pg_indexes where indexname = 'doc_text_trgm'"_s);
        return q.next() && q.value(0).toInt() > 0;
    }
    default:
        return false;
    }
}

namespace {

QString TextOf(const QVariant &v)
{
    // A value that arrives as raw bytes is decoded as UTF-8 instead of being converted by
    // QVariant.
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QVariantList ValuesOf(const QSet<int> &ids)
{
    QVariantList values;
    values.reserve(ids.size());
    for (int id : ids)
        values.append(id);
    return values;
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
    // The engines' position and substring functions count characters, not UTF-16 units, so key
    // lengths are given in code points. For example, a key of one emoji is 2 UTF-16 units but n =
    // 1.
    return s.toUcs4().size();
}

QString LikePattern(QString s)
{
    // The backslash is escaped first. Otherwise the backslashes added before % and _ would be
    // doubled again. For example, a_b%c becomes %a\_b\%c%, which matches the key literally with
    // the escape '\' clause in TextsContaining.
    s.replace(u'\\', u"\\\\"_s);
    s.replace(u'%', u"\\%"_s);
    s.replace(u'_', u"\\_"_s);
    return u'%' + s + u'%';
}

QString MetaValue(xDbLink &link, const QString &name)
{
    QSqlQuery q = link.Exec(u"select value from doc_text_meta where name = ?"_s, {name});
    return q.next() ? q.value(0).toString() : QString();
}

void SetMetaValue(xDbLink &link, const QString &name, const QString &value)
{
    // Delete-then-insert inside one transaction replaces the pair without needing an
    // engine-specific upsert.
    xDbTransaction txn(link, kTextWriteLockWaitMs);
    link.Exec(u"delete from doc_text_meta where name = ?"_s, {name});
    link.Exec(u"insert into doc_text_meta (name, value) values (?, ?)"_s, {name, value});
    txn.Commit();
}

// The functions a condition on a text column is written with, per engine.
struct Functions
{
    QString pos; // the 1-based position of the bound value in %1, 0 when absent
    QString sub; // the one character of %1 at position %2 ('' past the end)
};

Functions FunctionsOf(xDbLink::Engine engine)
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
    // Other gets empty strings, and EngineFindsInTexts reads an empty pos as "cannot search in
    // SQL".
    return {};
}

// Of the given documents, those whose row satisfies the condition (its parameters bound in order, after
// the identifiers).
QSet<int> TextsWhere(xDbLink &link, const QList<int> &ids, const QString &condition,
                     const QVariantList &params)
{
    QSet<int> out;
    // The identifiers are bound in chunks of at most kIdsInSql, and each chunk's marks come first
    // in the statement. That is why the condition's params are appended after the chunk's values.
    ForEachIdChunk(ids, kIdsInSql, [&](const QString &marks, const QVariantList &values) {
        out.unite(IdSet(
            link.Exec(u"select doc_id from doc_text where doc_id in (%1) and %2"_s.arg(marks, condition),
                      values + params)));
    });
    return out;
}

} // namespace

QVector<xTextEntry> ReadTextEntries(xDbLink &link, const std::optional<QSet<int>> &folders, bool with_body,
                                    const xTextStamper &stamper, const std::optional<QSet<int>> &only_ids)
{
    QString sql = u"select r.doc_id, r.doc_name, r.notes, r.doc_size, r.d_created, r.d_modified, d.name, "
                  u"t.status, t.stamp"_s;
    if (with_body)
        sql += u", t.body"_s;
    sql +=
        u" from doc_refs r left join doc d on d.id = r.doc_id left join doc_text t on t.doc_id = r.doc_id"_s;
    QStringList conditions;
    QVariantList params;
    // Long lists (a bulk import's documents, a large folder tree) are picked from the entries rather than
    // named in the statement.
    std::optional<QSet<int>> pick;
    if (folders) {
        // An empty set means "in no folder", which matches nothing. This differs from nullopt,
        // which means no folder filter at all.
        if (folders->isEmpty())
            return {};
        if (folders->size() <= kIdsInSql) {
            conditions.append(u"r.doc_id in (select doc_id from referenc where folder_id in (%1))"_s.arg(
                Placeholders(folders->size())));
            params += ValuesOf(*folders);
        } else {
            // A large folder set is resolved to its documents in a separate query, and rows are
            // filtered while reading (pick) instead of binding thousands of parameters.
            const QList<int> docs = DocumentsInFolders(link, QList<int>(folders->begin(), folders->end()));
            pick = QSet<int>(docs.begin(), docs.end());
        }
    }
    if (only_ids) {
        if (only_ids->isEmpty())
            return {};
        if (only_ids->size() <= kIdsInSql) {
            conditions.append(u"r.doc_id in (%1)"_s.arg(Placeholders(only_ids->size())));
            params += ValuesOf(*only_ids);
        } else {
            // When both filters are large, intersect narrows pick in place. For example, folders
            // holding {1,2,3} and only_ids {2,3,4} leave {2,3}.
            pick = pick ? pick->intersect(*only_ids) : *only_ids;
        }
    }
    if (!conditions.isEmpty())
        sql += u" where "_s + conditions.join(u" and "_s);
    sql += u" order by r.doc_id"_s;
    QVector<xTextEntry> entries;
    QSqlQuery q = link.Exec(sql, params);
    while (q.next()) {
        xTextEntry e;
        // Rows are read in doc_id order, and the pick check runs before the other columns are
        // converted, so skipped rows cost little.
        e.doc_id = q.value(0).toInt();
        if (pick && !pick->contains(e.doc_id))
            continue;
        e.name = TextOf(q.value(1));
        e.notes = TextOf(q.value(2));
        e.class_name = q.value(6).toString().trimmed();
        e.size = q.value(3).toLongLong();
        // The left join leaves t.status null for a document without a text row, and toInt turns
        // that null into 0.
        e.status = q.value(7).toInt();
        e.stored_stamp = q.value(8).toString();
        if (stamper)
            e.stamp = stamper(q.value(3), q.value(4), q.value(5), e.class_name);
        if (with_body)
            e.body = q.value(9).toString();
        entries.append(std::move(e));
    }
    return entries;
}

std::optional<xStoredText> ReadStoredText(xDbLink &link, int doc_id)
{
    QSqlQuery q = link.Exec(u"select status, body, reason from doc_text where doc_id = ?"_s, {doc_id});
    if (!q.next())
        return std::nullopt;
    return xStoredText{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
}

void WriteTextRows(xDbLink &link, const QList<xTextRow> &rows)
{
    if (rows.isEmpty())
        return;
    // A null value typed as string, so body and body_up are bound as SQL NULL for a failed text
    // rather than as an empty string.
    const QVariant none(QMetaType(QMetaType::QString));
    xDbTransaction txn(link, kTextWriteLockWaitMs);
    for (const xTextRow &row : rows) {
        const bool ok = row.status == kTextOk;
        // Delete-then-insert replaces any earlier row. On SQLite the delete and insert triggers
        // also update the FTS index.
        link.Exec(u"delete from doc_text where doc_id = ?"_s, {row.doc_id});
        link.Exec(
            u"insert into doc_text (doc_id, status, reason, stamp, body, body_up) values (?, ?, ?, ?, ?, ?)"_s,
            {row.doc_id, row.status, row.reason.left(400), row.stamp, ok ? QVariant(row.body) : none,
             ok ? QVariant(row.body_up) : none});
    }
    txn.Commit();
}

void WriteTextRow(xDbLink &link, const xTextRow &row)
{
    WriteTextRows(link, {row});
}

QList<int> DocumentsWithoutText(xDbLink &link)
{
    QList<int> ids;
    QSqlQuery q = link.Exec(u"select r.doc_id from doc_refs r where not exists "
                            u"(select 1 from doc_text t where t.doc_id = r.doc_id) order by r.doc_id"_s);
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

void ForgetDocumentTexts(xDbLink &link, const QList<int> &doc_ids)
{
    ForEachIdChunk(doc_ids, kIdsInSql, [&](const QString &marks, const QVariantList &ids) {
        link.Exec(u"delete from doc_text where doc_id in ("_s + marks + u')', ids);
    });
}

void RemoveOrphanTexts(xDbLink &link)
{
    link.Exec(u"delete from doc_text where doc_id not in (select id from doc)"_s);
}

int CountTexts(xDbLink &link, int status)
{
    QSqlQuery q = link.Exec(u"select count(*) from doc_text where status = ?"_s, {status});
    return q.next() ? q.value(0).toInt() : 0;
}

bool RefoldTexts(xDbLink &link, const QString &identity, const std::function<QString(const QString &)> &fold)
{
    // An unchanged folding identity leaves the texts alone. An empty stored value (no "fold" row)
    // counts as a difference whenever identity is not empty.
    if (MetaValue(link, u"fold"_s) == identity)
        return false;
    QList<int> ids;
    {
        QSqlQuery q = link.Exec(u"select doc_id from doc_text where status = ?"_s, {kTextOk});
        while (q.next())
            ids.append(q.value(0).toInt());
    }
    // Each chunk of 200 texts is read first and then updated in its own transaction, so the write
    // lock is held for one chunk at a time.
    ForEachIdChunk(ids, kRefoldPerTransaction, [&](const QString &marks, const QVariantList &values) {
        QList<std::pair<int, QString>> texts;
        {
            QSqlQuery q =
                link.Exec(u"select doc_id, body from doc_text where doc_id in ("_s + marks + u')', values);
            while (q.next())
                texts.append({q.value(0).toInt(), q.value(1).toString()});
        }
        xDbTransaction txn(link, kTextWriteLockWaitMs);
        for (const auto &[id, body] : texts)
            link.Exec(u"update doc_text set body_up = ? where doc_id = ?"_s, {fold(body), id});
        txn.Commit();
    });
    // The identity is stored only after every chunk. If the run stops part-way, the old identity
    // remains and the next call folds all texts again.
    SetMetaValue(link, u"fold"_s, identity);
    return true;
}

void PrepareTextReads(xDbLink &link)
{
    if (link.engine() == xDbLink::Engine::SQLite)
        link.Exec(u"PRAGMA mmap_size = 268435456"_s);
}

QSet<int> EmptyTexts(xDbLink &link)
{
    // coalesce also counts an ok row whose body_up is NULL as empty.
    return IdSet(link.Exec(u"select doc_id from doc_text where status = ? and coalesce(body_up, '') = ''"_s,
                           {kTextOk}));
}

QSet<int> TextsContaining(xDbLink &link, const QString &folded, bool trigram)
{
    // A trigram index cannot match keys shorter than three characters, so shorter keys are
    // searched with a scan instead.
    const bool long_key = CodePoints(folded) >= 3;
    switch (link.engine()) {
    case xDbLink::Engine::SQLite:
        if (long_key) {
            QString phrase = folded;
            // The key is put inside a quoted FTS5 phrase, with its own quotes doubled, so that
            // nothing in it is read as query syntax. For example, AB"C becomes "AB""C".
            phrase.replace(u'"', u"\"\""_s);
            return IdSet(link.Exec(u"select rowid from doc_text_fts where doc_text_fts match ?"_s,
                                   {u'"' + phrase + u'"'}));
        }
        return IdSet(link.Exec(u"select doc_id from doc_text where status = ? and instr(body_up, ?) > 0"_s,
                               {kTextOk, folded}));
    case xDbLink::Engine::PostgreSQL:
        // The LIKE pattern lets the GIN trigram index serve the query. Without the index, or with
        // a short key, strpos scans the rows.
        if (long_key && trigram)
            return IdSet(
                link.Exec(u"select doc_id from doc_text where status = ? and body_up like ? escape '\\'"_s,
                          {kTextOk, LikePattern(folded)}));
        return IdSet(link.Exec(u"select doc_id from doc_text where status = ? and strpos(body_up, ?) > 0"_s,
                               {kTextOk, folded}));
    case xDbLink::Engine::MySQL:
        return IdSet(link.Exec(u"select doc_id from doc_text where status = ? and locate(?, body_up) > 0"_s,
                               {kTextOk, folded}));
    case xDbLink::Engine::Other:
        break;
    }
    // For an unknown engine, every ok text is read and searched in memory with QString::contains.
    QSet<int> out;
    QSqlQuery q = link.Exec(u"select doc_id, body_up from doc_text where status = ?"_s, {kTextOk});
    while (q.next())
        if (q.value(1).toString().contains(folded))
            out.insert(q.value(0).toInt());
    return out;
}

bool EngineFindsInTexts(xDbLink &link)
{
    return !FunctionsOf(link.engine()).pos.isEmpty();
}

QSet<int> TextsHoldingWord(xDbLink &link, const QList<int> &ids, bool folded, const QString &key,
                           const QList<QChar> &delimiters)
{
    // Each reference to the position expression p binds key once. The position of the character
    // before the match is p - 1, and the character after it is at p + n.
    const QString c = folded ? u"body_up"_s : u"body"_s;
    const Functions f = FunctionsOf(link.engine());
    // The delimiters as bound values, so that no engine's escapes in literals are involved.
    QVariantList delim_values;
    for (QChar ch : delimiters)
        delim_values.append(QString(ch));
    const QString delims = Placeholders(delim_values.size());
    const QString p = f.pos.arg(c);
    const QString n = QString::number(CodePoints(key));
    const QString before = f.sub.arg(c, p + u" - 1"_s);
    const QString after = f.sub.arg(c, p + u" + "_s + n);
    // For example, key AB (n = 2) in "X AB Y" gives p = 3. The character before is substr(c, 2, 1)
    // = ' ' and the one after is substr(c, 5, 1) = ' ', so the document matches when the space is
    // a delimiter. A match at the very end gives an empty character after it, and p = 1 skips the
    // check before it.
    const QString condition =
        u"(%1 = ? or (%2 > 0 and (%2 = 1 or %3 in (%4)) and (%5 = '' or %5 in (%4))))"_s.arg(c, p, before,
                                                                                             delims, after);
    // The parameters in the order they appear.
    QVariantList params{key, key, key, key};
    params += delim_values;
    params.append(key);
    params.append(key);
    params += delim_values;
    return TextsWhere(link, ids, condition, params);
}

QSet<int> TextsHoldingExactly(xDbLink &link, const QList<int> &ids, const QString &key)
{
    // This searches body, not body_up, so the key must occur exactly as extracted. Only the first
    // occurrence's presence matters here.
    return TextsWhere(link, ids, FunctionsOf(link.engine()).pos.arg(u"body"_s) + u" > 0"_s, {key});
}

QList<std::pair<int, QString>> ReadTexts(xDbLink &link, const QList<int> &ids, bool folded)
{
    QList<std::pair<int, QString>> texts;
    const QString column = folded ? u"body_up"_s : u"body"_s;
    // Texts are read in chunks of kIdsInSql identifiers. A document without a text row is simply
    // absent from the result.
    ForEachIdChunk(ids, kIdsInSql, [&](const QString &marks, const QVariantList &values) {
        QSqlQuery q =
            link.Exec(u"select doc_id, %1 from doc_text where doc_id in (%2)"_s.arg(column, marks), values);
        while (q.next())
            texts.append({q.value(0).toInt(), q.value(1).toString()});
    });
    return texts;
}
