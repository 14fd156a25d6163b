// Test helper for the data source windows: answers that pick a test server through Tdb_types and the
// connection dialog, field by field, as a person would.
#pragma once

#include "core/db/conn_builder.h"
#include "core/db/conn_string.h"
#include "support/test_sources.h"
#include "ui/db/data_link_form.h"
#include "ui/db/db_types_form.h"
#include "ui/shell/message_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace fq_test {

// Queues two answers: Tdb_types chooses "OLE DB Data Source", "Use Connection String" and "Build...",
// then OK; the connection dialog gets the server's engine, server, port, database, user and password.
inline void QueueBuildServerConnection(const TestSource &server)
{
    MsgBox::QueueDialog([](QDialog *d) {
        auto *t = static_cast<Tdb_types *>(d);
        t->RadioButton2->click();
        t->RadioButton4->click();
        t->Button4->click();
        return int(QDialog::Accepted);
    });
    MsgBox::QueueDialog([server](QDialog *d) {
        auto *e = static_cast<Tdata_link *>(d);
        const ConnString cs = ConnString::Parse(server.location);
        const xConnEngine engine =
            server.name == QLatin1String("postgresql") ? xConnEngine::PostgreSQL : xConnEngine::MySQL;
        e->cb_engine->setCurrentIndex(e->cb_engine->findData(int(engine)));
        e->ed_host->setText(cs.value(QStringLiteral("Server")));
        e->ed_port->setText(cs.value(QStringLiteral("Port")));
        e->ed_database->setText(cs.value(QStringLiteral("Initial Catalog")));
        e->ed_user->setText(cs.value(QStringLiteral("User ID")));
        e->ed_password->setText(cs.value(QStringLiteral("Password")));
        return int(QDialog::Accepted);
    });
}

} // namespace fq_test
