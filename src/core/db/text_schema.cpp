// Creation of the derived tables per engine, their addition to databases made before they existed, and the
// dropping of texts whose content changed.
#include "core/db/text_schema.h"

#include "core/db/db_link.h"
#include "core/db/id_lists.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Compares without case, since engines report table names in their own case.
bool TableExists(xDbLink &link, const QString &name)
{
    const QStringList tables = link.Db().tables();
    for (const QString &t : tables)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Swallows only xError; the caller carries on as if the statement had run.
void TryExec(xDbLink &link, const QString &sql)
{
    try {
        link.Exec(sql);
    } catch (const xError &) {
        // Optional parts (an index extension, a trigger) are left out where the engine refuses them.
    }
}

// MySQL's TEXT holds at most 64 KiB, so it gets LONGTEXT; Other falls back to TEXT.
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

// doc_text_fts is an external-content FTS5 table: it stores only the trigram index and reads text
// from doc_text by rowid = doc_id. SQLite does not keep such an index in sync by itself. The
// triggers do: a delete sends the 'delete' command with the old values that were indexed, and an
// update is that delete followed by an insert of the new row. It is called only right after
// doc_text is created empty, so nothing has to be rebuilt.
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

// Adds the trigger that deletes a document's doc_text row when its doc row is deleted. Any failure
// is ignored. PostgreSQL looks up the trigger's name in pg_trigger first, and only then makes the
// function and the trigger.
void EnsureDocTrigger(xDbLink &link)
{
    switch (link.engine()) {
    case xDbLink::Engine::SQLite:
        TryExec(link, u"create trigger if not exists doc_text_gone after delete on doc begin "
                      u"delete from doc_text where doc_id = old.id; end"_s);
        break;
    case xDbLink::Engine::PostgreSQL: {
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

const QStringList &DerivedTables()
{
    static const QStringList tables{u"doc_text_meta"_s, u"doc_text"_s, u"doc_icon_work"_s};
    return tables;
}

// Each drop runs on its own, so a missing table does not stop the others. doc_text_fts exists only
// on SQLite.
void DropTextTables(xDbLink &link)
{
    for (const QString &sql :
         {u"drop table doc_text_fts"_s, u"drop table doc_text"_s, u"drop table doc_text_meta"_s})
        TryExec(link, sql);
}

// doc_text and its engine-specific index are made only together with the table. The two covering
// indexes are attempted on every call, and an engine that refuses one does without it.
// doc_text_docname lies on the doc table.
void EnsureTextTables(xDbLink &link)
{
    const xDbLink::Engine engine = link.engine();
    if (!TableExists(link, u"doc_text"_s)) {
        const QString body = LongText(engine);
        QString create =
            u"create table doc_text (doc_id INTEGER not null primary key, status INTEGER not null, "
            u"reason VARCHAR(400), stamp VARCHAR(200), body %1, body_up %1)"_s.arg(body);
        // A binary collation compares the body columns byte for byte, so matches are
        // case-sensitive.
        if (engine == xDbLink::Engine::MySQL)
            create += u" character set utf8mb4 collate utf8mb4_bin"_s;
        link.Exec(create);
        if (engine == xDbLink::Engine::SQLite)
            CreateSqliteIndex(link);
        if (engine == xDbLink::Engine::PostgreSQL) {
            // Without permission to create pg_trgm, the GIN index fails too, and HasTrigramIndex
            // then reports false.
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

// SQLite answers true without checking, because its FTS table is made together with doc_text.
// PostgreSQL looks up the index by name. Every other engine answers false.
bool HasTrigramIndex(xDbLink &link)
{
    switch (link.engine()) {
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

void ForgetDocumentTexts(xDbLink &link, const QList<int> &doc_ids)
{
    // An empty list returns early; "in ()" would not be valid SQL.
    if (doc_ids.isEmpty())
        return;
    link.Exec(u"delete from doc_text where doc_id in (%1)"_s.arg(IdList(doc_ids)));
}

// Made only when missing; a failure to create it throws.
void EnsureIconWorkTable(xDbLink &link)
{
    if (!HasIconWorkTable(link))
        link.Exec(u"create table doc_icon_work (doc_id INTEGER not null primary key)"_s);
}

void DropIconWorkTable(xDbLink &link)
{
    TryExec(link, u"drop table doc_icon_work"_s);
}

bool HasIconWorkTable(xDbLink &link)
{
    return TableExists(link, u"doc_icon_work"_s);
}
