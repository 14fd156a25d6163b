// Statements on doc_icon_work: the notes of icons still to be drawn.
#include "core/db/icon_work_table.h"

#include "core/db/catalog.h"
#include "core/db/db_link.h"

using namespace Qt::StringLiterals;

void EnsureIconWorkTable(xDbLink &link)
{
    if (!HasIconWorkTable(link))
        link.Exec(u"create table doc_icon_work (doc_id INTEGER not null primary key)"_s);
}

void DropIconWorkTable(xDbLink &link)
{
    try {
        link.Exec(u"drop table doc_icon_work"_s);
    } catch (const xError &) {
        // There was none.
    }
}

bool HasIconWorkTable(xDbLink &link)
{
    return TableExists(link, u"doc_icon_work"_s);
}

void NoteIconsLater(xDbLink &link, int doc_id)
{
    link.Exec(u"insert into doc_icon_work (doc_id) values (?)"_s, {doc_id});
}

QList<int> IconsStillToDraw(xDbLink &link)
{
    // Asked at every listing: the table is looked for only when the query fails.
    QList<int> ids;
    try {
        QSqlQuery q = link.Exec(u"select doc_id from doc_icon_work order by doc_id"_s);
        while (q.next())
            ids.append(q.value(0).toInt());
    } catch (const xError &) {
        if (HasIconWorkTable(link))
            throw;
    }
    return ids;
}

bool TakeIconWork(xDbLink &link, int doc_id)
{
    return link.Exec(u"delete from doc_icon_work where doc_id = ?"_s, {doc_id}).numRowsAffected() > 0;
}
