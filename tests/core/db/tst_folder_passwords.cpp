// Tests of folder passwords on every engine: the MD5 digest, setting and changing a password down a
// sub-tree, and the icon states for the current password.
// needs: servers
#include "core/db/folder_passwords.h"
#include "support/folder_fixture.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_folder_passwords : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    // 1 > 2 > 3, and 4 beside them.
    std::unique_ptr<xDocDatabase> Tree(const TestSource &source)
    {
        // Tree builds folder rows as id, parent, name: 1 and 4 are roots (parent -1), 2 sits under
        // 1 and 3 under 2, so a sub-tree change made at 1 or 2 can be told apart from its
        // siblings.
        auto db = OpenNewDatabase(source);
        AddFolderRow(*db, 1, -1, u"A"_s);
        AddFolderRow(*db, 2, 1, u"A1"_s);
        AddFolderRow(*db, 3, 2, u"A11"_s);
        AddFolderRow(*db, 4, -1, u"B"_s);
        return db;
    }

    static QStringList Access(xDocDatabase &db)
    {
        QStringList out;
        // Rows are ordered by f_id so the lists compare the same on every engine; a folder with no
        // password shows as "1=" with nothing after the sign.
        QSqlQuery q = db.Link()->Exec(u"select f_id, f_access from folders order by f_id"_s);
        while (q.next())
            out.append(q.value(0).toString() + u'=' + q.value(1).toString());
        return out;
    }

private slots:
    // Test mode points QStandardPaths at test locations, away from the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void digest_data();
    void digest();
    void setPassword_data() { AddTestSourceRows(scratch_.path()); }
    void setPassword();
    void changePassword_data() { AddTestSourceRows(scratch_.path()); }
    void changePassword();
    void iconStates_data() { AddTestSourceRows(scratch_.path()); }
    void iconStates();
};

void tst_folder_passwords::digest_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("md5");
    // Test suite of RFC 1321.
    QTest::newRow("empty") << QByteArray("") << u"d41d8cd98f00b204e9800998ecf8427e"_s;
    QTest::newRow("a") << QByteArray("a") << u"0cc175b9c0f1b6a831c399e269772661"_s;
    QTest::newRow("abc") << QByteArray("abc") << u"900150983cd24fb0d6963f7d28e17f72"_s;
    QTest::newRow("message digest") << QByteArray("message digest") << u"f96b697d7cb7938d525a2f31aaf161d0"_s;
    QTest::newRow("digits") << QByteArray(
                                   "1234567890123456789012345678901234567890123456789012345678901234567890"
                                   "1234567890")
                            << u"57edf4a22be3c955ac49da2e2107b67a"_s;
}

void tst_folder_passwords::digest()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, md5);
    // Both the CMD5 class and PasswordDigest must give the 32-character lowercase hex digest; the
    // ASCII vectors become the same bytes through fromLatin1.
    QCOMPARE(CMD5(text.constData()).getMD5Digest(), md5);
    QCOMPARE(PasswordDigest(QString::fromLatin1(text)), md5);
}

void tst_folder_passwords::setPassword()
{
    FQ_FETCH_SOURCE(source);
    auto db = Tree(source);
    QString current;
    // An empty password returns false and leaves every row's access empty.
    QVERIFY(!SetFolderPassword(*db, 2, QString(), current));
    QCOMPARE(Access(*db), (QStringList{u"1="_s, u"2="_s, u"3="_s, u"4="_s}));

    // Setting at folder 2 writes the digest to 2 and its descendant 3, but not to parent 1 or root
    // 4, and copies it into current.
    QVERIFY(SetFolderPassword(*db, 2, u"secret"_s, current));
    const QString d = PasswordDigest(u"secret"_s);
    QCOMPARE(current, d);
    QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(d).hasMatch());
    QCOMPARE(Access(*db), (QStringList{u"1="_s, u"2="_s + d, u"3="_s + d, u"4="_s}));
}

void tst_folder_passwords::changePassword()
{
    FQ_FETCH_SOURCE(source);
    auto db = Tree(source);
    QString current;
    QVERIFY(SetFolderPassword(*db, 1, u"old"_s, current));
    const QStringList before = Access(*db);

    // A wrong old password returns WrongOld before any row is written, so the table stays as it
    // was.
    QCOMPARE(ChangeFolderPassword(*db, 1, u"wrong"_s, u"new"_s, current), xPasswordChange::WrongOld);
    QCOMPARE(Access(*db), before);
    // Folder 77 is not in the tree, so the call returns NoFolder.
    QCOMPARE(ChangeFolderPassword(*db, 77, u"old"_s, u"new"_s, current), xPasswordChange::NoFolder);

    // With the right old password, the new digest replaces the old one on 1, 2 and 3, and current
    // follows it.
    QCOMPARE(ChangeFolderPassword(*db, 1, u"old"_s, u"new"_s, current), xPasswordChange::Changed);
    const QString n = PasswordDigest(u"new"_s);
    QCOMPARE(current, n);
    QCOMPARE(Access(*db), (QStringList{u"1="_s + n, u"2="_s + n, u"3="_s + n, u"4="_s}));

    // Removing the password empties the sub-tree and keeps the current password.
    QCOMPARE(ChangeFolderPassword(*db, 1, u"new"_s, QString(), current), xPasswordChange::Changed);
    QCOMPARE(Access(*db), (QStringList{u"1="_s, u"2="_s, u"3="_s, u"4="_s}));
    QCOMPARE(current, n);
}

void tst_folder_passwords::iconStates()
{
    FQ_FETCH_SOURCE(source);
    auto db = Tree(source);
    QString current;
    // With no passwords set, folder 1 has state 0.
    QHash<int, int> states = FolderIconStates(*db, current);
    QCOMPARE(states.value(1), 0);
    QVERIFY(SetFolderPassword(*db, 1, u"A"_s, current));
    QVERIFY(SetFolderPassword(*db, 4, u"B"_s, current));
    states = FolderIconStates(*db, current);
    // After the two calls, current holds the digest of B from the last one: folder 4, which has
    // that digest, expects 4, while folder 1 and its descendant 3, which have A's digest, expect
    // 2.
    QCOMPARE(states.value(1), 2);
    QCOMPARE(states.value(3), 2);
    QCOMPARE(states.value(4), 4);
    // Blanks only count as no password.
    ExecBound(*db, u"update folders set f_access='  ' where f_id=3"_s);
    QCOMPARE(FolderIconStates(*db, current).value(3), 0);
}

QTEST_GUILESS_MAIN(tst_folder_passwords)
#include "tst_folder_passwords.moc"
