// Tests of the data sources: provider recognition, connection string parsing and masking, data link
// files, the local SQLite database and real PostgreSQL / MariaDB connections.
// needs: servers
#include "core/db/conn_string.h"
#include "core/db/connection.h"
#include "core/shell/errors.h"
#include "support/test_sources.h"

#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Creates or truncates the file at path and writes bytes to it. A failed open is recorded as a
// test failure whose message is the path.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

// Builds the bytes of a UTF-16LE file that starts with the byte order mark FF FE. The data link
// file tests use it so that the reader has to detect the mark and decode the wide text.
QByteArray Utf16LeWithBom(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    // The encoder is created without the WriteBom flag and so emits only the code units; the two
    // mark bytes are put in front by hand.
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder(text));
}

// The message of the xError thrown by fn, or a note that none was thrown.
template <typename Fn> QString ErrorOf(Fn fn)
{
    // Only xError is caught; any other exception leaves this helper and fails the test. When fn
    // returns normally, the placeholder text comes back instead of an empty string, so a failed
    // expectation prints something readable.
    try {
        fn();
    } catch (const xError &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

// A connection string's entry, e.g. the port of a test source.
QString EntryOf(const QString &conn_str, const QString &key)
{
    // Parse throws xError on a string it cannot read (see parseErrors). Key lookup ignores case,
    // as the parse rows with lowercase keys show.
    return ConnString::Parse(conn_str).value(key);
}

} // namespace

// Runs with HOME and ODBCSYSINI pointed at private folders, so unixODBC reads only the data source
// lists written here. Every database, .udl file and broken file goes into scratch_. The server
// rows come from AddTestSourceRows.
class tst_connection : public QObject
{
    Q_OBJECT

private:
    // Becomes HOME for the run. Its .odbc.ini is the user data source list that provider
    // recognition reads; mysqlDsnWithoutOdbcDriver appends to that file.
    QTemporaryDir home_;
    // The folder ODBCSYSINI names, holding a system odbc.ini whose entries must not affect
    // recognition.
    QTemporaryDir sys_ini_;
    QTemporaryDir scratch_;
    // HOME as it was before initTestCase, put back in cleanupTestCase.
    QByteArray old_home_;

private slots:
    // Test mode makes QStandardPaths return test locations, so nothing is written into the real
    // user folders.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Each later step writes into these folders, so a folder that failed to be created stops
        // the run here.
        QVERIFY(home_.isValid() && sys_ini_.isValid() && scratch_.isValid());
        // HOME is saved and replaced before any ODBC lookup, so ~/.odbc.ini resolves to home_.
        old_home_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toUtf8());
        // The user's data sources.
        WriteFile(home_.filePath(u".odbc.ini"_s), "[ODBC Data Sources]\n"
                                                  "my_dsn = MySQL ODBC 8.0 Unicode Driver\n"
                                                  "Acc = Microsoft Access Driver (*.mdb, *.accdb)\n"
                                                  "ora=Oracle in OraClient11g_home1\n"
                                                  "mssql=ODBC Driver 18 for SQL Server\n"
                                                  "pg=PostgreSQL Unicode\n"
                                                  "\n[my_dsn]\nDriver=MySQL ODBC 8.0 Unicode Driver\n");
        // A system data source of the MySQL driver: only the user's list may count.
        qputenv("ODBCSYSINI", sys_ini_.path().toUtf8());
        // sys_dsn names the same MySQL driver as my_dsn. The "system dsn only" row expects kind
        // 99, which proves that recognition consults only the user list.
        WriteFile(sys_ini_.filePath(u"odbc.ini"_s),
                  "[ODBC Data Sources]\nsys_dsn=MySQL ODBC 8.0 Unicode Driver\n"
                  "\n[sys_dsn]\nDriver=MySQL ODBC 8.0 Unicode Driver\n");
    }

    // ODBCSYSINI was not set before the run, so it is removed instead of restored.
    void cleanupTestCase()
    {
        qputenv("HOME", old_home_);
        qunsetenv("ODBCSYSINI");
    }

    // Expected provider kinds and labels. A Local source gives 0 whatever its string. For Server,
    // Provider must be the first entry, match exactly including case, and be ended by a semicolon.
    // MSDASQL is resolved through the Data Source name in the user list, and the driver named
    // there decides the kind. Anything else gives 99 with an empty label.
    void recognizeProvider_data()
    {
        QTest::addColumn<DataSourceType>("db_type");
        QTest::addColumn<QString>("conn_str");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");

        // The label expected for kinds 0 and 99.
        const QString none;
        QTest::newRow("local") << DataSourceType::Local << u"Provider=SQLOLEDB.1;Data Source=x"_s << 0
                               << none;
        QTest::newRow("sql server v1")
            << DataSourceType::Server << u"Provider=SQLOLEDB.1;Data Source=x"_s << 3 << u"(MS SQL Server)"_s;
        QTest::newRow("oracle msdaora")
            << DataSourceType::Server << u"Provider=MSDAORA.1;Data Source=orcl"_s << 4 << u"(Oracle)"_s;
        QTest::newRow("oracle oraoledb")
            << DataSourceType::Server << u"Provider=OraOLEDB.Oracle.1;Data Source=orcl"_s << 4
            << u"(Oracle)"_s;
        QTest::newRow("jet") << DataSourceType::Server
                             << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/db.mdb"_s << 2
                             << u"(MS Access)"_s;
        QTest::newRow("postgresql") << DataSourceType::Server << u"Provider=PostgreSQL;Server=h"_s << 6
                                    << u"(PostgreSQL)"_s;
        QTest::newRow("mysqlprov") << DataSourceType::Server << u"Provider=MySQLProv;Server=h"_s << 5
                                   << u"(MySQL)"_s;
        QTest::newRow("mariadb") << DataSourceType::Server << u"Provider=MariaDB;Server=h"_s << 5
                                 << u"(MySQL)"_s;
        QTest::newRow("user dsn mysql")
            << DataSourceType::Server << u"Provider=MSDASQL.1;Data Source=my_dsn"_s << 5 << u"(MySQL)"_s;
        // Entries before and after Data Source do not disturb the DSN lookup; Acc still maps to
        // kind 2.
        QTest::newRow("user dsn access, more entries")
            << DataSourceType::Server
            << u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=Acc;Mode=ReadWrite"_s << 2
            << u"(MS Access)"_s;
        QTest::newRow("user dsn oracle")
            << DataSourceType::Server << u"Provider=MSDASQL.1;Data Source=ora"_s << 4 << u"(Oracle)"_s;
        QTest::newRow("user dsn sql server")
            << DataSourceType::Server << u"Provider=MSDASQL.1;Data Source=mssql"_s << 3
            << u"(MS SQL Server)"_s;
        // A DSN of the PostgreSQL ODBC driver gives 99, although Provider=PostgreSQL gives 6: the
        // driver name does not map to that kind.
        QTest::newRow("user dsn other driver")
            << DataSourceType::Server << u"Provider=MSDASQL.1;Data Source=pg"_s << 99 << none;
        QTest::newRow("system dsn only")
            << DataSourceType::Server << u"Provider=MSDASQL.1;Data Source=sys_dsn"_s << 99 << none;
        QTest::newRow("unknown dsn") << DataSourceType::Server << u"Provider=MSDASQL.1;Data Source=nowhere"_s
                                     << 99 << none;
        // Only the Data Source key names the DSN; DSN=my_dsn is not looked up.
        QTest::newRow("msdasql without data source")
            << DataSourceType::Server << u"Provider=MSDASQL.1;DSN=my_dsn"_s << 99 << none;
        // Without a semicolon after the provider value nothing is recognized, even for a known
        // provider.
        QTest::newRow("no semicolon") << DataSourceType::Server << u"Provider=SQLOLEDB.1"_s << 99 << none;
        QTest::newRow("case matters")
            << DataSourceType::Server << u"Provider=sqloledb.1;Data Source=x"_s << 99 << none;
        QTest::newRow("provider not first")
            << DataSourceType::Server << u"Data Source=x;Provider=SQLOLEDB.1"_s << 99 << none;
        // Text before the first semicolon is taken as the first entry, so Provider is no longer
        // first.
        QTest::newRow("early semicolon")
            << DataSourceType::Server << u"a;Provider=SQLOLEDB.1;"_s << 99 << none;
        QTest::newRow("empty") << DataSourceType::Server << QString() << 99 << none;
        // A path is not an entry list, so it gives 99; the file is not consulted for the kind.
        QTest::newRow("data link file")
            << DataSourceType::Server << u"/home/user/sources/pvx.udl"_s << 99 << none;
        QTest::newRow("other provider")
            << DataSourceType::Server << u"Provider=SQLite3 OLE DB;Data Source=x"_s << 99 << none;
    }

    // Checks both the kind and the label that ProviderLabel derives from it, so the 0 and 99 rows
    // also pin the empty label.
    void recognizeProvider()
    {
        QFETCH(DataSourceType, db_type);
        QFETCH(QString, conn_str);
        QFETCH(int, kind);
        QFETCH(QString, label);
        QCOMPARE(RecognizeProvider(db_type, conn_str), kind);
        QCOMPARE(ProviderLabel(kind), label);
    }

    // Parsing rules: keys are looked up in any case; spaces around keys and unquoted values are
    // trimmed. Single or double quotes enclose values that hold ; or =, and a doubled quote stands
    // for one quote. Empty entries are skipped, and a repeated key keeps its last value. In a key,
    // "==" stands for "=", so "a==b=c" gives key "a=b" and value "c".
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        QTest::newRow("plain") << u"Provider=PostgreSQL;Server=db1"_s << u"server"_s << u"db1"_s;
        QTest::newRow("trimmed key and value") << u"  user id = bob ;x=1"_s << u"User ID"_s << u"bob"_s;
        QTest::newRow("double quotes") << u"a=1;Password=\"x;y=z\";b=2"_s << u"password"_s << u"x;y=z"_s;
        QTest::newRow("single quotes, doubled") << u"Password='it''s'"_s << u"Password"_s << u"it's"_s;
        QTest::newRow("doubled double quotes") << u"Pwd=\"say \"\"hi\"\"\""_s << u"PWD"_s << u"say \"hi\""_s;
        QTest::newRow("quoted keeps spaces") << u"Pwd=\" a \" ;"_s << u"pwd"_s << u" a "_s;
        QTest::newRow("empty entries") << u";;Server=x;;"_s << u"Server"_s << u"x"_s;
        QTest::newRow("later entry wins") << u"Server=a;SERVER=b"_s << u"server"_s << u"b"_s;
        QTest::newRow("doubled = in key") << u"a==b=c"_s << u"a=b"_s << u"c"_s;
        // An empty value still counts as present (contains is true) and reads as an empty string.
        QTest::newRow("empty value") << u"Password=;User ID=u"_s << u"password"_s << QString();
    }

    // Besides the lookup, toString must quote again whatever needs it. For example, x;y=z has to
    // come back in quotes, or the reparse would split it into more entries and the count would
    // differ.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const ConnString cs = ConnString::Parse(text);
        QVERIFY(cs.contains(key));
        QCOMPARE(cs.value(key), value);
        // Writing it back and reading again gives the same entries.
        const ConnString again = ConnString::Parse(cs.toString());
        QCOMPARE(again.value(key), value);
        QCOMPARE(again.entries().size(), cs.entries().size());
    }

    // Each bad string holds hunter2 where a secret could be, and each message must name the place
    // of the problem without echoing that value. "Provider=X;" is 11 characters, so hunter2 starts
    // at character 12 counting from 1, in entry 2, also counting from 1.
    void parseErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");

        QTest::newRow("unterminated quote") << u"Provider=X;Password=\"hunter2;User ID=a"_s
                                            << u"the value of \"Password\" has an unterminated quote"_s;
        QTest::newRow("entry without =")
            << u"Provider=X;hunter2;User ID=a"_s << u"entry 2 (at character 12) has no \"=\""_s;
        QTest::newRow("no key") << u"Provider=X; =hunter2"_s << u"has no key"_s;
        QTest::newRow("text after quote")
            << u"Pwd='hunter2'x;a=b"_s << u"unexpected text after the quoted value of \"Pwd\""_s;
    }

    // The message must start with the common prefix and contain the row's specific reason.
    void parseErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        const QString message = ErrorOf([&] { ConnString::Parse(text); });
        QVERIFY2(message.startsWith(u"The connection string does not parse"_s), qPrintable(message));
        QVERIFY2(message.contains(fault), qPrintable(message));
        // OpenServerConnection must produce exactly the same message, so opening parses through
        // the same code and refuses before any driver is involved.
        QVERIFY2(!message.contains(u"hunter2"_s), qPrintable(message));
        // Opening refuses it the same way.
        QCOMPARE(ErrorOf([&] { OpenServerConnection(text, u"tst_bad"_s); }), message);
    }

    // Masking rules: the value of each secret key (Password, Pwd, Passwd, sslpassword, Key
    // Passphrase, Jet OLEDB:Database Password) in any case becomes eight asterisks. A quoted value
    // is replaced together with its quotes. Spacing around the value stays, and an empty value
    // stays empty. A key that merely starts like a secret key is untouched. An unterminated quote
    // masks everything after it. Quoted Extended Properties are masked inside.
    void maskPasswords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        QTest::newRow("password") << u"Provider=SQLOLEDB.1;Password=secret;User ID=sa"_s
                                  << u"Provider=SQLOLEDB.1;Password=********;User ID=sa"_s;
        QTest::newRow("any case, pwd, quoted")
            << u"pwd=abc; PASSWORD = \"a;b\" ;uid=x;PassWord='q''r'"_s
            << u"pwd=********; PASSWORD = ******** ;uid=x;PassWord=********"_s;
        QTest::newRow("empty password stays") << u"Password=;User ID=u"_s << u"Password=;User ID=u"_s;
        QTest::newRow("no password") << u"Provider=PostgreSQL;Server=h"_s
                                     << u"Provider=PostgreSQL;Server=h"_s;
        QTest::newRow("other keys untouched")
            << u"Password Hint=abc;Pwds=1"_s << u"Password Hint=abc;Pwds=1"_s;
        QTest::newRow("unterminated quote")
            << u"User=a;Password=\"open;x=y"_s << u"User=a;Password=********"_s;
        QTest::newRow("password inside extended properties")
            << u"Provider=MSDASQL;Extended Properties=\"DSN=x;UID=u;PWD=inner\";User ID=v"_s
            << u"Provider=MSDASQL;Extended Properties=\"DSN=x;UID=u;PWD=********\";User ID=v"_s;
        QTest::newRow("jet database password")
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=jet1"_s
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=********"_s;
        // An ODBC value in braces, where }} stands for one }, is masked as a whole, including its
        // semicolon.
        QTest::newRow("odbc braces with a semicolon")
            << u"Extended Properties='DRIVER={x};PWD={se;cr}}et};UID=u'"_s
            << u"Extended Properties='DRIVER={x};PWD=********;UID=u'"_s;
        QTest::newRow("other secret keys")
            << u"sslpassword=k1;Passwd=k2;Key Passphrase=k3;User=u"_s
            << u"sslpassword=********;Passwd=********;Key Passphrase=********;User=u"_s;
    }

    void maskPasswords()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(MaskPasswords(text), masked);
    }

    // The same data link file is read once as UTF-16LE with a byte order mark and once as UTF-8.
    void dataLinkFile_data()
    {
        QTest::addColumn<bool>("utf16");
        QTest::newRow("utf-16le") << true;
        QTest::newRow("utf-8") << false;
    }

    // The file is read for its init string: the provider it names is the one refused.
    void dataLinkFile()
    {
        QFETCH(bool, utf16);
        // The reader skips the [oledb] header and the line that starts with ";" and takes the next
        // line as the init string.
        const QString text = u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                             u"Provider=Fancy.Provider.7;Password=hunter2;Data Source=x\r\n"_s;
        const QString path = scratch_.filePath(u"link.udl"_s);
        WriteFile(path, utf16 ? Utf16LeWithBom(text) : text.toUtf8());
        // A .udl path gives kind 99 here, even though the file names a provider.
        QCOMPARE(RecognizeProvider(DataSourceType::Server, path), 99);
        // Opening does read the file: it refuses the provider named inside and keeps the file's
        // password out of the message.
        const QString message = ErrorOf([&] { OpenServerConnection(path, u"tst_udl"_s); });
        QVERIFY2(message.contains(u"\"Fancy.Provider.7\" is not supported"_s), qPrintable(message));
        QVERIFY(!message.contains(u"hunter2"_s));

        // A file with nothing after its comment line is refused as empty, not as unparsable.
        WriteFile(path, Utf16LeWithBom(u"[oledb]\r\n; only a comment\r\n"_s));
        QVERIFY(ErrorOf([&] {
                    OpenServerConnection(path, u"tst_udl"_s);
                }).contains(u"holds no connection string"_s));
    }

    // How a string maps onto a Qt SQL driver. PostgreSQL and MariaDB fill host, port, database,
    // user and password; aliases such as Host, Database, User and Pwd are accepted. Every other
    // provider goes to QODBC, with host empty, port -1 and the whole ODBC connection text in
    // database. A missing timeout defaults to 10 seconds in each driver's own option.
    void resolveTarget_data()
    {
        QTest::addColumn<QString>("conn_str");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("options");

        QTest::newRow("postgresql")
            << u"Provider=PostgreSQL;Host=db.example;Port=5433;Database=pvx;User=u;Pwd=p"_s << u"QPSQL"_s
            << u"db.example"_s << 5433 << u"pvx"_s << u"u"_s << u"p"_s << u"connect_timeout=10"_s;
        // A Server value that is a path becomes UNIX_SOCKET, with host empty and port -1; Connect
        // Timeout=3 becomes the MySQL connect option instead of the default 10.
        QTest::newRow("mariadb over socket")
            << u"Provider=MariaDB;Server=/run/mysqld/mysqld.sock;Initial Catalog=pvx;Connect Timeout=3"_s
            << u"QMYSQL"_s << QString() << -1 << u"pvx"_s << QString() << QString()
            << u"MYSQL_OPT_CONNECT_TIMEOUT=3;UNIX_SOCKET=/run/mysqld/mysqld.sock"_s;
        // Values that could end an ODBC attribute go in braces, so a password cannot add attributes.
        QTest::newRow("sql server")
            << u"Provider=SQLOLEDB.1;Data Source=db1;Port=1433;Initial Catalog=pvx;User ID=sa;Password=\"a;b}c\""_s
            << u"QODBC"_s << QString() << -1
            << u"DRIVER={ODBC Driver 18 for SQL Server};SERVER={db1,1433};DATABASE=pvx;UID=sa;PWD={a;b}}c}"_s
            << QString() << u"a;b}c"_s << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // A provider-specific file path becomes DBQ with that provider's ODBC driver.
        QTest::newRow("jet") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/db.mdb"_s << u"QODBC"_s
                             << QString() << -1 << u"DRIVER={Microsoft Access Driver (*.mdb)};DBQ=/x/db.mdb"_s
                             << QString() << QString() << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // Qt's ODBC driver puts "DSN=" in front of a plain data source name itself.
        QTest::newRow("odbc dsn, driver attribute passed on")
            << u"Provider=MSDASQL.1;Data Source=nowhere;User ID=u;Password=p;TDS_Version=7.4"_s << u"QODBC"_s
            << QString() << -1 << u"nowhere;TDS_Version=7.4;UID=u;PWD=p"_s << QString() << u"p"_s
            << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // An explicit Driver is kept in braces, and the other entries are renamed to their ODBC
        // keys.
        QTest::newRow("odbc driver")
            << u"Provider=MSDASQL.1;Driver={PostgreSQL Unicode};Server=h;Database=d;UID=u"_s << u"QODBC"_s
            << QString() << -1 << u"DRIVER={PostgreSQL Unicode};SERVER=h;DATABASE=d;UID=u"_s << QString()
            << QString() << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // The quoted Extended Properties text is inlined without its DSN= key, and the outer
        // Password is appended as PWD.
        QTest::newRow("odbc extended properties")
            << u"Provider=MSDASQL.1;Extended Properties=\"DSN=x;UID=a\";Password=p"_s << u"QODBC"_s
            << QString() << -1 << u"x;UID=a;PWD=p"_s << QString() << u"p"_s << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // A string without Provider is taken as ODBC, and Data Source becomes the bare DSN.
        QTest::newRow("no provider is odbc")
            << u"Data Source=mydsn;User ID=u"_s << u"QODBC"_s << QString() << -1 << u"mydsn;UID=u"_s
            << QString() << QString() << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
    }

    // QTEST compares each field with the column of the same name, so a failure names the field.
    void resolveTarget()
    {
        QFETCH(QString, conn_str);
        const ServerTarget t = ResolveServerTarget(conn_str);
        QTEST(t.driver, "driver");
        QTEST(t.host, "host");
        QTEST(t.port, "port");
        QTEST(t.database, "database");
        QTEST(t.user, "user");
        QTEST(t.password, "password");
        QTEST(t.options, "options");
    }

    // Mapped to the ODBC driver of the provider (none installed here, or a wrong one): the failure carries
    // unixODBC's text naming the driver, and never the password.
    void odbcMapping_data()
    {
        QTest::addColumn<QString>("conn_str");
        QTest::addColumn<QString>("expected");

        // Each password holds a semicolon inside quotes. The message is checked for "Sup3r", so a
        // value that leaked in part would also be caught.
        QTest::newRow("sql server default driver")
            << u"Provider=SQLOLEDB.1;Data Source=db1;Initial Catalog=pvx;User ID=sa;Password=\"Sup3r;Secret\""_s
            << u"ODBC Driver 18 for SQL Server"_s;
        QTest::newRow("sql server driver override")
            << u"Provider=SQLOLEDB.1;Driver={FreeTDS};Server=db1;User ID=sa;Password=\"Sup3r;Secret\""_s
            << u"FreeTDS"_s;
        QTest::newRow("oracle")
            << u"Provider=MSDAORA.1;Data Source=orcl;User ID=scott;Password=\"Sup3r;Secret\""_s
            << u"Oracle"_s;
        QTest::newRow("jet")
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/db.mdb;Password='Sup3r;Secret'"_s
            << u"Microsoft Access Driver (*.mdb)"_s;
        // A DSN absent from the user list fails with unixODBC's own lookup text rather than a
        // driver name.
        QTest::newRow("dsn") << u"Provider=MSDASQL.1;Data Source=nowhere;Pwd=\"Sup3r;Secret\""_s
                             << u"Data source name not found"_s;
    }

    void odbcMapping()
    {
        // The rows need Qt's QODBC plugin, since the expected text comes from the ODBC driver
        // manager.
        FQ_REQUIRE_SERVICE(QSqlDatabase::isDriverAvailable(u"QODBC"_s), "Qt's ODBC driver");
        QFETCH(QString, conn_str);
        QFETCH(QString, expected);
        const QString message = ErrorOf([&] { OpenServerConnection(conn_str, u"tst_odbc"_s); });
        QVERIFY2(message.startsWith(u"Cannot connect to the data source"_s), qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(!message.contains(u"Sup3r"_s), qPrintable(message));
        // A failed opening must leave no connection registered under the name it was given.
        QVERIFY(!QSqlDatabase::contains(u"tst_odbc"_s));
    }

    // Entries the parser accepts but opening refuses: a port that is not a number, an unsupported
    // provider, and MSDASQL with neither Data Source nor Driver.
    void badEntries_data()
    {
        QTest::addColumn<QString>("conn_str");
        QTest::addColumn<QString>("expected");
        QTest::newRow("port") << u"Provider=PostgreSQL;Server=h;Port=54x32"_s
                              << u"\"54x32\" of the connection string is not a port number"_s;
        QTest::newRow("provider") << u"Provider=Nonsense;Server=h"_s << u"\"Nonsense\" is not supported"_s;
        QTest::newRow("odbc without source")
            << u"Provider=MSDASQL.1;User ID=a"_s << u"neither an ODBC data source nor a driver"_s;
    }

    void badEntries()
    {
        QFETCH(QString, conn_str);
        QFETCH(QString, expected);
        const QString message = ErrorOf([&] { OpenServerConnection(conn_str, u"tst_bad"_s); });
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    // Checks the settings that OpenLocalDatabase applies to pvx.sqlite: WAL journal, FULL
    // synchronous, foreign keys off and busy timeout 0. It then checks reopening, and refusals
    // that leave no named connection behind.
    void localDatabase()
    {
        // The folder does not exist yet; opening creates both levels and the file.
        const QString dir = scratch_.filePath(u"local/sub"_s);
        {
            QSqlDatabase db = OpenLocalDatabase(dir, u"tst_local"_s);
            QVERIFY(QFile::exists(dir + u"/pvx.sqlite"_s));
            QSqlQuery q(db);
            auto pragma = [&](const QString &name) {
                if (!q.exec(u"PRAGMA "_s + name) || !q.next())
                    return u"<failed>"_s;
                return q.value(0).toString();
            };
            QCOMPARE(pragma(u"journal_mode"_s), u"wal"_s);
            QCOMPARE(pragma(u"synchronous"_s), u"2"_s); // FULL: a stored document survives a power cut
            QCOMPARE(pragma(u"foreign_keys"_s), u"0"_s);
            // With busy_timeout 0, SQLite returns SQLITE_BUSY at once instead of retrying, which
            // the lock test below depends on.
            QCOMPARE(pragma(u"busy_timeout"_s), u"0"_s);
            QVERIFY(q.exec(u"CREATE TABLE t (a INTEGER)"_s));

            // A second connection holding the write lock makes a write fail at once: no waiting in SQLite.
            QSqlDatabase other = OpenLocalDatabase(dir, u"tst_local2"_s);
            QSqlQuery lock(other);
            // BEGIN IMMEDIATE takes the write lock on the second connection before anything is
            // written.
            QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
            QVERIFY(!q.exec(u"INSERT INTO t VALUES (1)"_s));
            QVERIFY2(q.lastError().text().contains(u"locked"_s), qPrintable(q.lastError().text()));
            // Once the lock is released, the same insert succeeds, so the earlier failure came
            // from the lock alone.
            QVERIFY(lock.exec(u"ROLLBACK"_s));
            QVERIFY(q.exec(u"INSERT INTO t VALUES (1)"_s));
        }
        // Reopening under the same name replaces the connection.
        {
            // The first handles went out of scope with their block, so the same name can be opened
            // again; the table and row written before are still there.
            QSqlDatabase db = OpenLocalDatabase(dir, u"tst_local"_s);
            QSqlQuery q(u"SELECT count(*) FROM t"_s, db);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        // Removed only after every QSqlDatabase and QSqlQuery using them has been destroyed at the
        // end of its block.
        QSqlDatabase::removeDatabase(u"tst_local"_s);
        QSqlDatabase::removeDatabase(u"tst_local2"_s);

        // A file that is not a database: refused with SQLite's reason, no connection left behind.
        const QString broken = scratch_.filePath(u"broken"_s);
        QVERIFY(QDir().mkpath(broken));
        // 4096 bytes of 'x' have no SQLite header, so the first read fails with SQLite's "not a
        // database".
        WriteFile(broken + u"/pvx.sqlite"_s, QByteArray(4096, 'x'));
        const QString message = ErrorOf([&] { OpenLocalDatabase(broken, u"tst_local3"_s); });
        QVERIFY2(message.contains(u"not a database"_s), qPrintable(message));
        QVERIFY(!QSqlDatabase::contains(u"tst_local3"_s));

        // A folder that is a file: refused with the reason.
        const QString file = scratch_.filePath(u"plain_file"_s);
        WriteFile(file, "x");
        QVERIFY(ErrorOf([&] { OpenLocalDatabase(file, u"tst_local3"_s); }).contains(u"Cannot"_s));
        QVERIFY(!QSqlDatabase::contains(u"tst_local3"_s));
    }

    // One row per test source, local and server, from AddTestSourceRows.
    void openSource_data() { AddTestSourceRows(scratch_.path()); }

    // Each source opens, takes a table and gives back what was written; a server also through a .udl file.
    void openSource()
    {
        FQ_FETCH_SOURCE(source);
        const QString name = u"tst_open_"_s + source.name;
        {
            // The source type picks the opener; a server location is a connection string.
            QSqlDatabase db = source.db_type == DataSourceType::Local
                                  ? OpenLocalDatabase(source.location, name)
                                  : OpenServerConnection(source.location, name);
            QVERIFY(db.isOpen());
            QSqlQuery q(db);
            QVERIFY2(q.exec(u"CREATE TABLE t1 (a INTEGER, b VARCHAR(20))"_s),
                     qPrintable(q.lastError().text()));
            q.prepare(u"INSERT INTO t1 (a, b) VALUES (?, ?)"_s);
            q.addBindValue(7);
            // Non-ASCII text checks that the value round-trips through each driver's encoding.
            q.addBindValue(u"Grüße"_s);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(u"SELECT a, b FROM t1"_s) && q.next());
            QCOMPARE(q.value(0).toInt(), 7);
            QCOMPARE(q.value(1).toString(), u"Grüße"_s);
        }
        // The handles in the block above are gone, so the name can be removed and reused for the
        // .udl opening.
        QSqlDatabase::removeDatabase(name);
        if (source.db_type != DataSourceType::Server)
            return;

        // The server's own connection string is wrapped in a UTF-16 data link file and then opened
        // through that file.
        const QString udl = scratch_.filePath(source.name + u".udl"_s);
        WriteFile(udl,
                  Utf16LeWithBom(u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"_s +
                                 source.location + u"\r\n"_s));
        {
            QSqlDatabase db = OpenServerConnection(udl, name);
            QSqlQuery q(u"SELECT count(*) FROM t1"_s, db);
            QVERIFY2(q.next(), qPrintable(q.lastError().text()));
            // A count of 1 shows that the .udl opening reached the same database where t1 was just
            // filled.
            QCOMPARE(q.value(0).toInt(), 1);
        }
        QSqlDatabase::removeDatabase(name);
    }

    void wrongPassword_data() { AddTestSourceRows(scratch_.path(), TestSourceKinds::ServersOnly); }

    void wrongPassword()
    {
        FQ_FETCH_SOURCE(source);
        ConnString cs = ConnString::Parse(source.location);
        // The wrong password holds a semicolon, so set has to quote it. The message must show the
        // string masked and never any part of that password.
        cs.set(u"Password"_s, u"Wr0ng-Secret;x"_s);
        const QString message = ErrorOf([&] { OpenServerConnection(cs.toString(), u"tst_wrong"_s); });
        QVERIFY2(message.startsWith(u"Cannot connect to the data source"_s), qPrintable(message));
        QVERIFY2(message.contains(u"Password=********"_s), qPrintable(message));
        QVERIFY2(!message.contains(u"Wr0ng"_s), qPrintable(message));
        // The driver's own reason is there, naming the user.
        QVERIFY2(message.contains(u"fq"_s), qPrintable(message));
        QVERIFY(!QSqlDatabase::contains(u"tst_wrong"_s));
    }

    // A user DSN of a MySQL/MariaDB ODBC driver that is not installed is served by Qt's MySQL driver.
    void mysqlDsnWithoutOdbcDriver()
    {
        // Picks the MariaDB test source, if one is configured.
        TestSource mariadb;
        for (const TestSource &s : AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly)) {
            if (s.name == u"mariadb"_s)
                mariadb = s;
        }
        if (mariadb.name.isEmpty())
            QSKIP("no MariaDB test server");
        // A source that could not be prepared carries its reason in error, which is printed here.
        QVERIFY2(mariadb.error.isEmpty(), qPrintable(mariadb.error));
        const ConnString src = ConnString::Parse(mariadb.location);
        const QString ini = home_.filePath(u".odbc.ini"_s);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::Append));
        // Appends a second list section naming fq_maria with the MySQL ODBC driver, plus
        // fq_maria's own section built from the test server's Server, Port and Initial Catalog.
        // The entry stays in home_'s .odbc.ini for the rest of the run.
        f.write(QStringLiteral(
                    "\n[ODBC Data Sources]\nfq_maria=MySQL ODBC 8.0 Unicode Driver\n"
                    "\n[fq_maria]\nDriver=MySQL ODBC 8.0 Unicode Driver\nSERVER=%1\nPORT=%2\nDATABASE=%3\n")
                    .arg(src.value(u"Server"_s), src.value(u"Port"_s), src.value(u"Initial Catalog"_s))
                    .toUtf8());
        f.close();
        const QString conn_str = u"Provider=MSDASQL.1;Data Source=fq_maria;User ID=fq;Password=fq"_s;
        // The driver named in the user list gives kind 5, the same as Provider=MySQLProv.
        QCOMPARE(RecognizeProvider(DataSourceType::Server, conn_str), 5);
        {
            QSqlDatabase db = OpenServerConnection(conn_str, u"tst_dsn"_s);
            QCOMPARE(db.driverName(), u"QMYSQL"_s);
            QSqlQuery q(u"SELECT DATABASE()"_s, db);
            QVERIFY(q.next());
            // The driver is QMYSQL, and the database in use equals the test source's catalog. So
            // the server, port and database came from the fq_maria section, while user and
            // password came from the string.
            QCOMPARE(q.value(0).toString(), EntryOf(mariadb.location, u"Initial Catalog"_s));
        }
        QSqlDatabase::removeDatabase(u"tst_dsn"_s);
    }
    void databaseDisplayName_data();
    void databaseDisplayName();
};

// Expected names. A local folder gives its last component, ignoring a trailing slash, and "/"
// stays "/". A server gives Initial Catalog or Database, a DSN name, or a file's base name without
// folders or extension. When none of these is present, the name is "OLE DB" followed by the
// provider label: SQLOLEDB gives kind 3, so the name is "OLE DB(MS SQL Server)".
void tst_connection::databaseDisplayName_data()
{
    QTest::addColumn<DataSourceType>("db_type");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("name");
    QTest::newRow("local folder") << DataSourceType::Local
                                  << u"/home/anna/.local/share/Marlquent/Folioquell/"_s << u"Folioquell"_s;
    QTest::newRow("local without slash") << DataSourceType::Local << u"/srv/docs/family"_s << u"family"_s;
    QTest::newRow("root folder") << DataSourceType::Local << u"/"_s << u"/"_s;
    QTest::newRow("catalog") << DataSourceType::Server
                             << u"Provider=PostgreSQL;Server=db;Initial Catalog=archive;Password=x"_s
                             << u"archive"_s;
    // A quoted Database value keeps its semicolon in the name.
    QTest::newRow("database key") << DataSourceType::Server
                                  << u"Provider=MariaDB;Server=db;Database=\"docs;2024\";User ID=a"_s
                                  << u"docs;2024"_s;
    QTest::newRow("dsn") << DataSourceType::Server << u"Provider=MSDASQL;DSN=my_dsn"_s << u"my_dsn"_s;
    // A path with backslashes is split on them too: the name keeps neither the folders nor ".mdb".
    QTest::newRow("access file") << DataSourceType::Server
                                 << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Data\\family.mdb"_s
                                 << u"family"_s;
    QTest::newRow("nothing named") << DataSourceType::Server << u"Provider=SQLOLEDB;Server=db"_s
                                   << u"OLE DB(MS SQL Server)"_s;
}

void tst_connection::databaseDisplayName()
{
    QFETCH(DataSourceType, db_type);
    QFETCH(QString, location);
    QFETCH(QString, name);
    QCOMPARE(DatabaseDisplayName(db_type, location), name);
}

// Runs the test object under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_connection)
#include "tst_connection.moc"
