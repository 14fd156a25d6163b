// Tests of server passwords in a real Secret Service (gnome-keyring on a private session bus): stored,
// read back after the run's memory of it is gone, from another thread too, and used to open a database
// whose settings hold no password.
// needs: servers
// needs: keyring
#include "core/db/conn_secrets.h"
#include "core/db/conn_string.h"
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"
#include "support/keyring_session.h"
#include "support/test_sources.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

using namespace Qt::StringLiterals;

class tst_conn_secrets : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QString why;
        if (!fq_test::UsePrivateKeyring(&why)) {
            if (fq_test::ServicesRequired())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        QVERIFY(KeyringAvailable());
    }

    void storeAndReadBack()
    {
        const QString password = u"pw;\"%1\""_s.arg(QUuid::createUuid().toString(QUuid::Id128));
        ConnString full =
            ConnString::Parse(u"Provider=PostgreSQL;Server=h.example;Initial Catalog=d;User ID=u"_s);
        full.set(u"Password"_s, password);

        const xStoredConnString stored = StoreConnStringPassword(full.toString());
        QVERIFY(stored.in_keyring);
        QVERIFY(!stored.password_in_file);
        QVERIFY2(!stored.setting.contains(password), qPrintable(stored.setting));
        QVERIFY(HasKeyringMarker(stored.setting));
        QCOMPARE(KeyringKeyOf(stored.setting),
                 u"Provider=PostgreSQL;Server=h.example;Initial Catalog=d;User ID=u"_s);

        // Read from the keyring itself, not from what this run remembers.
        ClearKeyringCache();
        QCOMPARE(ConnString::Parse(RestoreConnStringPassword(stored.setting)).value(u"Password"_s), password);

        // From a worker thread the read is handed to the main thread, which keeps its event loop running.
        ClearKeyringCache();
        QString read_there;
        QThread *worker = QThread::create([&] {
            read_there = ConnString::Parse(RestoreConnStringPassword(stored.setting)).value(u"Password"_s);
        });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 20000);
        delete worker;
        QCOMPARE(read_there, password);

        // Gone from the keyring: the opening says so without naming the password.
        QVERIFY(DeleteKeyringPassword(stored.setting));
        ClearKeyringCache();
        try {
            RestoreConnStringPassword(stored.setting);
            QFAIL("a deleted password was read");
        } catch (const xError &e) {
            QVERIFY2(e.message().contains(u"holds no password"_s), qPrintable(e.message()));
            QVERIFY(!e.message().contains(password));
        }
    }

    // The settings hold the string without its password; opening reads it from the keyring.
    void openDatabaseFromSettings_data() { AddTestSourceRows(scratch_.path(), TestSourceKinds::ServersOnly); }
    void openDatabaseFromSettings()
    {
        FQ_FETCH_SOURCE(source);
        CreateDatabase(source.location, DataSourceType::Server);
        const QString password = ConnString::Parse(source.location).value(u"Password"_s);
        const QString conf = scratch_.filePath(source.name + u".conf"_s);
        {
            xRegValues reg(conf);
            reg.Load();
            WriteDataSourceType(reg, DataSourceType::Server);
            const xConnSettingWritten written = StoreConnectionSetting(reg, source.location);
            QVERIFY(written.stored.in_keyring);
            QVERIFY(!written.tell_user);
            QVERIFY(reg.Save());
        }
        QFile file(conf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(u"Password Store=keyring"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"Password="_s + password), qPrintable(text));

        ClearKeyringCache();
        xRegValues reg(conf);
        reg.Load();
        QVERIFY(!ConnString::Parse(reg.AsString(u"ado_conn_str"_s)).contains(u"Password"_s));
        xDocDatabase db;
        db.OpenDatabase(reg);
        QVERIFY(db.IsOpen());
        const xDbInfo info = db.Information();
        QCOMPARE(info.documents, 0);
        QVERIFY(!info.location.contains(u"Password="_s + password));
        DeleteKeyringPassword(source.location);
    }
};

QTEST_GUILESS_MAIN(tst_conn_secrets)
#include "tst_conn_secrets.moc"
