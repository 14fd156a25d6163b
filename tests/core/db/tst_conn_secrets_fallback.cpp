// Tests of server passwords without a keyring (no session bus, as in CI): they stay in the owner-only
// settings file and the user is told once; a setting that names the keyring fails with a clear message.
// Also the masked connection string that the dialogs' text fields show.
#include "core/db/conn_secrets.h"
#include "core/db/conn_string.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"
#include "support/keyring_session.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_conn_secrets_fallback : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        fq_test::UseNoKeyring();
        QVERIFY(!KeyringAvailable());
    }

    void passwordStaysInSettingsFile()
    {
        const QString conf = scratch_.filePath(u"PVX.conf"_s);
        const QString full = u"Provider=PostgreSQL;Server=h;Initial Catalog=d;User ID=u;Password=Sec-ret42"_s;
        xRegValues reg(conf);
        reg.Load();
        xConnSettingWritten w = StoreConnectionSetting(reg, full);
        QVERIFY(!w.stored.in_keyring);
        QVERIFY(w.stored.password_in_file);
        QCOMPARE(reg.AsString(u"ado_conn_str"_s), full);
        QVERIFY(w.tell_user);
        QVERIFY2(w.notice.contains(conf), qPrintable(w.notice));
        QVERIFY(!w.notice.contains(u"Sec-ret42"_s));
        // Told once only.
        w = StoreConnectionSetting(reg, full);
        QVERIFY(w.stored.password_in_file);
        QVERIFY(!w.tell_user);
        QVERIFY(reg.Save());
        QCOMPARE(QFile::permissions(conf) & 0x0077, QFileDevice::Permissions()); // nobody else may read it
        QCOMPARE(QFile::permissions(conf) & QFileDevice::ReadOwner, QFileDevice::ReadOwner);
        xRegValues again(conf);
        again.Load();
        QVERIFY(again.AsBoolean(u"pwd_notice_shown"_s));
        QVERIFY(!StoreConnectionSetting(again, full).tell_user);

        // Nothing to tell for a string without a password or a data link file.
        xRegValues fresh(scratch_.filePath(u"other.conf"_s));
        fresh.Load();
        QVERIFY(!StoreConnectionSetting(fresh, u"Provider=PostgreSQL;Server=h"_s).tell_user);
        QVERIFY(!StoreConnectionSetting(fresh, u"/home/u/pvx.udl"_s).tell_user);
        QCOMPARE(fresh.AsString(u"ado_conn_str"_s), u"/home/u/pvx.udl"_s);
    }

    void keyringSettingWithoutKeyring()
    {
        const QString setting = u"Provider=PostgreSQL;Server=h;User ID=u;Password Store=keyring"_s;
        QVERIFY(HasKeyringMarker(setting));
        try {
            RestoreConnStringPassword(setting);
            QFAIL("a password came from nowhere");
        } catch (const xError &e) {
            QVERIFY2(e.message().contains(u"no keyring"_s), qPrintable(e.message()));
        }
        // Other strings pass unchanged.
        QCOMPARE(RestoreConnStringPassword(u"Provider=PostgreSQL;Password=x"_s),
                 u"Provider=PostgreSQL;Password=x"_s);
        QCOMPARE(RestoreConnStringPassword(u"/srv/a.udl"_s), u"/srv/a.udl"_s);
    }

    void markerAndKey_data()
    {
        QTest::addColumn<QString>("conn_str");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("key");
        QTest::newRow("marked") << u"Provider=MySQLProv;Server=h;Password Store=keyring"_s << true
                                << u"Provider=MySQLProv;Server=h"_s;
        QTest::newRow("marked, any case") << u"Provider=MySQLProv;password store=KEYRING;Server=h"_s << true
                                          << u"Provider=MySQLProv;Server=h"_s;
        QTest::newRow("password wins")
            << u"Provider=MySQLProv;Pwd=p;Password Store=keyring"_s << false << u"Provider=MySQLProv"_s;
        QTest::newRow("plain") << u"Provider=MySQLProv;Server=h;Password=p"_s << false
                               << u"Provider=MySQLProv;Server=h"_s;
    }
    void markerAndKey()
    {
        QFETCH(QString, conn_str);
        QFETCH(bool, marked);
        QTEST(HasKeyringMarker(conn_str), "marked");
        QTEST(KeyringKeyOf(conn_str), "key");
        Q_UNUSED(marked);
    }

    // What a text field shows, and the full string behind what the user left in it.
    void maskedField_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("edited"); // the field's text when OK is pressed (empty: as shown)
        QTest::addColumn<QString>("full");
        const QString pg = u"Provider=PostgreSQL;Server=h;User ID=u;Password=\"a;b\";Port=5"_s;
        QTest::newRow("unchanged") << pg
                                   << u"Provider=PostgreSQL;Server=h;User ID=u;Password=********;Port=5"_s
                                   << QString() << pg;
        QTest::newRow("another server, same password")
            << pg << QString() << u"Provider=PostgreSQL;Server=g;User ID=u;Password=********;Port=5"_s
            << u"Provider=PostgreSQL;Server=g;User ID=u;Password=\"a;b\";Port=5"_s;
        QTest::newRow("password typed anew")
            << pg << QString() << u"Provider=PostgreSQL;Server=h;Password=new"_s
            << u"Provider=PostgreSQL;Server=h;Password=new"_s;
        QTest::newRow("no password") << u"Provider=PostgreSQL;Server=h"_s << u"Provider=PostgreSQL;Server=h"_s
                                     << QString() << u"Provider=PostgreSQL;Server=h"_s;
        QTest::newRow("data link file")
            << u"/srv/my db.udl"_s << u"/srv/my db.udl"_s << QString() << u"/srv/my db.udl"_s;
    }
    void maskedField()
    {
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QFETCH(QString, edited);
        QFETCH(QString, full);
        xMaskedConnString field;
        field.Set(source);
        if (!shown.isEmpty())
            QCOMPARE(field.Shown(), shown);
        QVERIFY(!field.Shown().contains(u"a;b"_s));
        QCOMPARE(field.Unmask(edited.isEmpty() ? field.Shown() : edited), full);
    }

    void maskedKeyringSetting()
    {
        xMaskedConnString field;
        field.Set(u"Provider=PostgreSQL;Server=h;Password Store=keyring;User ID=u"_s);
        QCOMPARE(field.Shown(), u"Provider=PostgreSQL;Server=h;User ID=u;Password=********"_s);
        // Without a keyring the hidden password cannot be had: said, not guessed.
        QVERIFY_THROWS_EXCEPTION(xError, field.Unmask(field.Shown()));
        // A password typed over it needs no keyring.
        QCOMPARE(field.Unmask(u"Provider=PostgreSQL;Server=h;User ID=u;Password=x"_s),
                 u"Provider=PostgreSQL;Server=h;User ID=u;Password=x"_s);
    }
};

QTEST_GUILESS_MAIN(tst_conn_secrets_fallback)
#include "tst_conn_secrets_fallback.moc"
