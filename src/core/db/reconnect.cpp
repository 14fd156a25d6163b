// Lost server connections: a probe and one new connection with the same settings.
#include "core/db/reconnect.h"

#include "core/db/db_link.h"
#include "core/shell/errors.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

bool ReconnectIfLost(xDbLink &link, const std::function<void()> &before_reconnect, bool known_lost)
{
    if (link.IsLocal())
        return false;
    QSqlDatabase db = link.Db();
    if (db.isOpen()) {
        QSqlQuery probe(db);
        if (probe.exec(u"select 1"_s)) {
            // Made again by the link when it met the loss: what was lost with it is done again.
            if (known_lost && before_reconnect)
                before_reconnect();
            return known_lost;
        }
    }
    // The session is gone (the server restarted or dropped it): one new connection, same settings.
    if (before_reconnect)
        before_reconnect();
    db.close();
    if (!db.open()) {
        QString why = db.lastError().text().simplified();
        if (db.password().size() >= 4)
            why.replace(db.password(), u"********"_s);
        throw xError(
            u"The connection to the database server was lost and could not be made again: %1"_s.arg(why));
    }
    if (link.engine() == xDbLink::Engine::MySQL) {
        QSqlQuery q(db);
        q.exec(u"SET NAMES utf8mb4"_s);
    }
    return true;
}
