// Widget test of the move to a server and back with a real Secret Service (gnome-keyring on a private
// session bus): the password typed into the connection dialog goes to the keyring, the settings keep the
// connection without it, and the next run opens the database with the password read back.
// needs: servers
// needs: keyring
#include "core/db/conn_secrets.h"
#include "core/db/conn_string.h"
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "support/data_source_util.h"
#include "support/keyring_session.h"
#include "support/test_sources.h"
#include "ui/db/data_link_form.h"
#include "ui/db/data_source_commands.h"
#include "ui/db/db_types_form.h"
#include "ui/shell/message_box.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_data_source_keyring : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        SetLangPath(QString());
        MsgBox::SetUnattended(true);
        QString why;
        if (!fq_test::UsePrivateKeyring(&why)) {
            if (fq_test::ServicesRequired())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
    }

    void toServerAndBack()
    {
        const QList<TestSource> sources = AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly);
        if (sources.isEmpty())
            QSKIP("no test server is available");
        const TestSource &server = sources.first();
        QVERIFY2(server.error.isEmpty(), qPrintable(server.error));
        CreateDatabase(server.location, DataSourceType::Server);
        const ConnString cs = ConnString::Parse(server.location);
        const QString local = scratch_.filePath(u"local"_s);
        CreateDatabase(local, DataSourceType::Local);
        const QString conf = scratch_.filePath(u"PVX.conf"_s);

        {
            xRegValues reg(conf);
            reg.Load();
            reg.Set(u"db_path"_s, local);
            xDocDatabase db;
            const xDataSourceHost host{reg, db, [&] { db.OpenDatabase(reg); }};
            Tdb_types dialog;
            fq_test::QueueBuildServerConnection(server);
            QVERIFY(RunOpenDataSource(dialog, host));
            QVERIFY(MsgBox::Recorded().isEmpty()); // nothing to tell: the keyring took the password
            QVERIFY(db.IsOpen());
            QCOMPARE(db.db_type(), DataSourceType::Server);
            QVERIFY(HasKeyringMarker(reg.AsString(u"ado_conn_str"_s)));
            QVERIFY(dialog.Edit2->text().contains(u"Password=********"_s));
            QVERIFY(reg.Save());
        }
        QFile file(conf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(!text.contains("Password=" + cs.value(u"Password"_s).toUtf8() + ";"), text.constData());
        QVERIFY2(!text.endsWith("Password=" + cs.value(u"Password"_s).toUtf8()), text.constData());

        // The next run: the settings name the keyring, the password comes from it.
        ClearKeyringCache();
        xRegValues reg(conf);
        reg.Load();
        xDocDatabase db;
        db.OpenDatabase(reg);
        QCOMPARE(db.db_type(), DataSourceType::Server);
        Tdb_types dialog;
        dialog.LoadSettings(reg);
        QCOMPARE(ConnString::Parse(dialog.ConnectionString()).value(u"Password"_s), cs.value(u"Password"_s));

        // And back to the local database.
        const xDataSourceHost host{reg, db, [&] { db.OpenDatabase(reg); }};
        MsgBox::QueueDialog([](QDialog *d) {
            static_cast<Tdb_types *>(d)->RadioButton1->click();
            return int(QDialog::Accepted);
        });
        QVERIFY(RunOpenDataSource(dialog, host));
        QCOMPARE(db.db_type(), DataSourceType::Local);
        QCOMPARE(reg.AsInteger(u"db_type"_s), 1);
        DeleteKeyringPassword(server.location);
    }
};

QTEST_MAIN(tst_data_source_keyring)
#include "tst_data_source_keyring.moc"
