// Tests of backup names: the date-time name, its path in a folder, reading the date back, and the listing
// of a backup folder (invalid dates, folders and other files, an empty or missing folder).
#include "core/backup/backup_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Qt Test runs each private slot as one case; a slot ending in _data only fills a table whose rows
// the slot of the same name without the suffix runs once each, reading the columns with QFETCH by
// their names.
class tst_backup_names : public QObject
{
    Q_OBJECT

private slots:
    void fileName();
    void pathJoin_data();
    void pathJoin();
    void nameTime_data();
    void nameTime();
    void listing();
    void emptyAndMissingFolder();
};

void tst_backup_names::fileName()
{
    const QDateTime when(QDate(2005, 1, 31), QTime(14, 5, 9));
    // The name is "pvx_db", then year, month, day, hour, minute and second as 14 digits, then
    // ".cab": 2005-01-31 14:05:09 becomes 20050131140509.
    QCOMPARE(BackupFileName(when), u"pvx_db20050131140509.cab"_s);
    // Reading the name back has to give the same moment, so no part of the time is lost between
    // writing and parsing.
    QCOMPARE(BackupNameTime(BackupFileName(when)), when);
}

void tst_backup_names::pathJoin_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"/backups"_s << u"/backups/pvx_db20050131140509.cab"_s;
    // With or without a trailing separator the folder gives the same path, so the join must not
    // double the slash.
    QTest::newRow("trailing separator") << u"/backups/"_s << u"/backups/pvx_db20050131140509.cab"_s;
    QTest::newRow("relative") << u"b"_s << u"b/pvx_db20050131140509.cab"_s;
}

void tst_backup_names::pathJoin()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(BackupFilePath(folder, QDateTime(QDate(2005, 1, 31), QTime(14, 5, 9))), expected);
}

void tst_backup_names::nameTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("valid") << u"pvx_db20050131140509.cab"_s << QDateTime(QDate(2005, 1, 31), QTime(14, 5, 9));
    QTest::newRow("midnight") << u"pvx_db20200101000000.cab"_s << QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    QTest::newRow("leap day") << u"pvx_db20240229235959.cab"_s
                              << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
    // Each row from here on expects a default QDateTime, which is invalid: a name that cannot be
    // read as a real moment gives no time rather than an error.
    QTest::newRow("words") << u"pvx_db_old.cab"_s << QDateTime();
    QTest::newRow("no leap day") << u"pvx_db20230229120000.cab"_s << QDateTime();
    QTest::newRow("month 13") << u"pvx_db20231301120000.cab"_s << QDateTime();
    QTest::newRow("hour 24") << u"pvx_db20230101240000.cab"_s << QDateTime();
    // Ten digits instead of fourteen.
    QTest::newRow("too short") << u"pvx_db2023010112.cab"_s << QDateTime();
    // The part between "pvx_db" and ".cab" is fourteen characters long, but the first is a minus
    // sign, so it is refused even though the length is right.
    QTest::newRow("sign") << u"pvx_db-2023010112000.cab"_s << QDateTime();
}

void tst_backup_names::nameTime()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, expected);
    QCOMPARE(BackupNameTime(name), expected);
}

void tst_backup_names::listing()
{
    QTemporaryDir dir;
    auto touch = [&](const QString &name, int bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    };
    touch(u"pvx_db20050131140509.cab"_s, 10);
    touch(u"pvx_db_old.cab"_s, 20);
    // Listed below in spite of the upper case, so the match on prefix and extension ignores case.
    touch(u"PVX_DB20200101000000.CAB"_s, 30); // as a Windows machine may have named it
    touch(u"other.cab"_s, 1);
    touch(u"pvx_db20050131140509.cab.txt"_s, 1);
    // Starts with a dot and ends in ".part", so it is left out even though the backup name is
    // inside it.
    touch(u".pvx_db20210101000000.cab.x1.part"_s, 1); // a backup being written
    // A folder with a backup's name is not listed: only files count.
    QVERIFY(QDir(dir.path()).mkdir(u"pvx_db20210101000000.cab"_s));

    const QList<xBackupEntry> list = ListBackupFiles(dir.path());
    // Of the six files and one folder, only three are kept: the two dated names in either case and
    // the undated "pvx_db_old.cab".
    QCOMPARE(list.size(), 3);
    // Newest first (2020 before 2005), with the name whose date cannot be read last; size is the
    // file's length in bytes as written by touch.
    QCOMPARE(list[0].file_name, u"PVX_DB20200101000000.CAB"_s);
    QCOMPARE(list[0].when, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    QCOMPARE(list[0].size, 30);
    QCOMPARE(list[1].file_name, u"pvx_db20050131140509.cab"_s);
    QCOMPARE(list[1].when, QDateTime(QDate(2005, 1, 31), QTime(14, 5, 9)));
    QCOMPARE(list[2].file_name, u"pvx_db_old.cab"_s);
    QVERIFY(!list[2].when.isValid());
    QCOMPARE(list[2].size, 20);
}

void tst_backup_names::emptyAndMissingFolder()
{
    QTemporaryDir dir;
    // An empty folder, a folder that does not exist and an empty path each give an empty list
    // instead of failing.
    QVERIFY(ListBackupFiles(dir.path()).isEmpty());
    QVERIFY(ListBackupFiles(dir.filePath(u"missing"_s)).isEmpty());
    QVERIFY(ListBackupFiles(QString()).isEmpty());
}

QTEST_GUILESS_MAIN(tst_backup_names)
#include "tst_backup_names.moc"
