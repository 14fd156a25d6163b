// Data sources: provider recognition, password masking, the local SQLite database and server
// connections (QPSQL, QMYSQL, QODBC) opened from ADO-style connection strings or .udl data link files.
#include "core/db/connection.h"

#include "core/db/conn_builder.h"
#include "core/db/conn_secrets.h"
#include "core/db/conn_string.h"
#include "core/shell/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QUrl>

#include <unistd.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> g_connect_timeout{kDefaultConnectTimeout};

// ---- ini files of unixODBC -------------------------------------------------------------------------

// The entries of one section of an ini file, in file order; section and keys matched in any case.
QList<std::pair<QString, QString>> ReadIniSection(const QString &path, const QString &section)
{
    QList<std::pair<QString, QString>> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    bool inside = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inside = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inside)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        result.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return result;
}

QString IniValue(const QString &path, const QString &section, const QString &key)
{
    const auto entries = ReadIniSection(path, section);
    for (const auto &[k, v] : entries) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

QString UserOdbcIni()
{
    return qEnvironmentVariable("HOME") + u"/.odbc.ini"_s;
}

// unixODBC's system files live in $ODBCSYSINI when it is set, else in /etc.
QString SystemOdbcFile(const QString &name)
{
    const QString dir = qEnvironmentVariable("ODBCSYSINI");
    return (dir.isEmpty() ? u"/etc"_s : dir) + u'/' + name;
}

// The driver description a user data source is listed with; only the current user's list counts.
QString UserDataSourceDescription(const QString &dsn)
{
    if (dsn.isEmpty())
        return {};
    return IniValue(UserOdbcIni(), u"ODBC Data Sources"_s, dsn);
}

// The file (user first, then system) that defines the data source's own section, or empty.
QString DataSourceDefinitionFile(const QString &dsn)
{
    const QStringList files{UserOdbcIni(), SystemOdbcFile(u"odbc.ini"_s)};
    for (const QString &f : files) {
        if (!ReadIniSection(f, dsn).isEmpty())
            return f;
    }
    return {};
}

bool OdbcDriverInstalled(const QString &driver)
{
    if (driver.isEmpty())
        return false;
    if (driver.startsWith(u'/'))
        return QFileInfo::exists(driver);
    const QStringList files{SystemOdbcFile(u"odbcinst.ini"_s),
                            qEnvironmentVariable("HOME") + u"/.odbcinst.ini"_s};
    for (const QString &f : files) {
        const QString lib = IniValue(f, driver, u"Driver"_s);
        if (!lib.isEmpty() && (QFileInfo::exists(lib) || !lib.startsWith(u'/')))
            return true;
    }
    return false;
}

// ---- Qt connections ------------------------------------------------------------------------------

void DropConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString DriverPackage(const QString &driver)
{
    if (driver == u"QPSQL"_s)
        return u"libqt6sql6-psql"_s;
    if (driver == u"QMYSQL"_s)
        return u"libqt6sql6-mysql"_s;
    if (driver == u"QODBC"_s)
        return u"libqt6sql6-odbc"_s;
    return u"libqt6sql6-sqlite"_s;
}

QSqlDatabase AddConnection(const QString &driver, const QString &name)
{
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw xError(u"The Qt SQL driver %1 is not installed (Debian package %2)."_s.arg(
            driver, DriverPackage(driver)));
    DropConnection(name);
    return QSqlDatabase::addDatabase(driver, name);
}

// The driver's text, with the password blotted out should a driver ever echo it.
QString DriverText(const QSqlError &error, const QString &password)
{
    QString text = error.text().trimmed();
    if (password.size() >= 4)
        text.replace(password, u"********"_s);
    return text;
}

// ---- connection string mapping --------------------------------------------------------------------

// Keys that mean something to this mapping or to ADO itself; the rest of an ODBC string is passed on.
bool IsAdoKey(const QString &key)
{
    static const QStringList known{u"Provider"_s,
                                   u"Data Source"_s,
                                   u"Server"_s,
                                   u"Host"_s,
                                   u"Initial Catalog"_s,
                                   u"Database"_s,
                                   u"User ID"_s,
                                   u"UID"_s,
                                   u"User"_s,
                                   u"Password"_s,
                                   u"Pwd"_s,
                                   u"Port"_s,
                                   u"DSN"_s,
                                   u"Driver"_s,
                                   u"Extended Properties"_s,
                                   u"File Name"_s,
                                   u"Connect Timeout"_s,
                                   u"Integrated Security"_s};
    return known.contains(key, Qt::CaseInsensitive) || key.contains(u' ') || key.contains(u':');
}

int PortOf(const ConnString &cs)
{
    const QString text = cs.value(u"Port"_s).trimmed();
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw xError(u"The port \"%1\" of the connection string is not a port number."_s.arg(text));
    return port;
}

int TimeoutOf(const ConnString &cs)
{
    bool ok = false;
    const int t = cs.value(u"Connect Timeout"_s).trimmed().toInt(&ok);
    return ok && t > 0 ? t : ConnectTimeout();
}

// Reads the init string of a .udl data link file (UTF-16LE with BOM as written by Windows, or UTF-8).
QString ReadDataLink(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw xError(u"Cannot read the data link file \"%1\": %2."_s.arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        text = decoder(bytes.mid(2));
    } else if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[1] == '\0' && bytes[0] != '\0') {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        text = decoder(bytes);
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder(bytes);
        if (decoder.hasError())
            throw xError(u"The data link file \"%1\" is neither UTF-16 nor UTF-8 text."_s.arg(path));
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    }
    const QStringList lines = text.split(QRegularExpression(u"\r\n|\n|\r"_s));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        return line;
    }
    throw xError(u"The data link file \"%1\" holds no connection string."_s.arg(path));
}

bool NamesDataLinkFile(const QString &conn_str)
{
    const QString t = conn_str.trimmed();
    return !t.startsWith(u"Provider="_s, Qt::CaseInsensitive) && !t.isEmpty() && QFileInfo(t).isFile();
}

// The ADO string with data link files read: the string itself naming a file, or a "File Name" entry
// (whose file's entries come first, so the string's own entries win).
ConnString ResolveConnString(const QString &conn_str)
{
    if (NamesDataLinkFile(conn_str))
        return ConnString::Parse(ReadDataLink(conn_str.trimmed()));
    ConnString cs = ConnString::Parse(RestoreConnStringPassword(conn_str));
    const QString link = cs.value(u"File Name"_s);
    if (!link.isEmpty()) {
        ConnString merged = ConnString::Parse(ReadDataLink(link));
        for (const ConnEntry &e : cs.entries()) {
            if (e.key.compare(u"File Name"_s, Qt::CaseInsensitive) != 0)
                merged.set(e.key, e.value);
        }
        return merged;
    }
    return cs;
}

void AppendOdbc(QStringList &parts, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        parts.append(key + u'=' + QuoteOdbcValue(value));
}

// Qt's ODBC driver prefixes "DSN=" to a name unless it sees DRIVER= or SERVER= in it.
QString ForQtOdbc(const QString &odbc)
{
    if (odbc.contains(u"DRIVER="_s, Qt::CaseInsensitive) || odbc.contains(u"SERVER="_s, Qt::CaseInsensitive))
        return odbc;
    if (odbc.startsWith(u"DSN="_s, Qt::CaseInsensitive))
        return odbc.mid(4);
    return odbc;
}

QString OdbcDriverName(const ConnString &cs, const QString &fallback)
{
    const QString d = cs.value(u"Driver"_s).trimmed();
    if (d.isEmpty())
        return fallback;
    if (d.startsWith(u'{') && d.endsWith(u'}'))
        return d.mid(1, d.size() - 2);
    return d;
}

// SQL Server, Oracle and Access through their ODBC drivers.
ServerTarget OdbcForOleDbProvider(const ConnString &cs, int kind)
{
    ServerTarget t;
    t.driver = u"QODBC"_s;
    t.password = cs.firstValue(kPasswordKeys);
    QStringList parts;
    const QString host = cs.firstValue(kHostKeys);
    const int port = PortOf(cs);
    if (kind == kProviderSqlServer) {
        parts.append(u"DRIVER={"_s + OdbcDriverName(cs, u"ODBC Driver 18 for SQL Server"_s) + u'}');
        AppendOdbc(parts, u"SERVER"_s, port > 0 ? host + u',' + QString::number(port) : host);
        AppendOdbc(parts, u"DATABASE"_s, cs.firstValue(kDatabaseKeys));
        const QString integrated = cs.value(u"Integrated Security"_s);
        if (integrated.compare(u"SSPI"_s, Qt::CaseInsensitive) == 0 ||
            integrated.compare(u"true"_s, Qt::CaseInsensitive) == 0)
            parts.append(u"Trusted_Connection=yes"_s);
    } else if (kind == kProviderOracle) {
        parts.append(u"DRIVER={"_s + OdbcDriverName(cs, u"Oracle"_s) + u'}');
        AppendOdbc(parts, u"DBQ"_s,
                   port > 0 && !host.contains(u'/') ? host + u':' + QString::number(port) : host);
    } else {
        parts.append(u"DRIVER={"_s + OdbcDriverName(cs, u"Microsoft Access Driver (*.mdb)"_s) + u'}');
        AppendOdbc(parts, u"DBQ"_s, host);
    }
    AppendOdbc(parts, u"UID"_s, cs.firstValue(kUserKeys));
    AppendOdbc(parts, u"PWD"_s, t.password);
    t.database = parts.join(u';');
    t.options = u"SQL_ATTR_LOGIN_TIMEOUT="_s + QString::number(TimeoutOf(cs));
    return t;
}

ServerTarget NativeTarget(const ConnString &cs, const QString &driver)
{
    ServerTarget t;
    t.driver = driver;
    t.host = cs.firstValue(kHostKeys).trimmed();
    t.port = PortOf(cs);
    t.database = cs.firstValue(kDatabaseKeys);
    t.user = cs.firstValue(kUserKeys);
    t.password = cs.firstValue(kPasswordKeys);
    const QString timeout = QString::number(TimeoutOf(cs));
    if (driver == u"QPSQL"_s) {
        t.options = u"connect_timeout="_s + timeout;
    } else {
        t.options = u"MYSQL_OPT_CONNECT_TIMEOUT="_s + timeout;
        // A host given as a path is the server's socket.
        if (t.host.startsWith(u'/')) {
            t.options += u";UNIX_SOCKET="_s + t.host;
            t.host.clear();
        }
    }
    return t;
}

bool IsMySqlDriverText(const QString &text)
{
    const QString up = text.toUpper();
    return up.contains(u"MYSQL"_s) || up.contains(u"MARIADB"_s);
}

// ODBC through unixODBC: a DSN or a driver connect string. A DSN of a MySQL/MariaDB driver that is not
// installed is served by Qt's own MySQL driver with the DSN's settings.
ServerTarget OdbcTarget(const ConnString &cs)
{
    const QString dsn = cs.firstValue({u"DSN"_s, u"Data Source"_s}).trimmed();
    const QString driver = cs.value(u"Driver"_s).trimmed();
    if (!dsn.isEmpty() && driver.isEmpty()) {
        const QString def_file = DataSourceDefinitionFile(dsn);
        const QString dsn_driver = def_file.isEmpty() ? QString() : IniValue(def_file, dsn, u"Driver"_s);
        const QString description = UserDataSourceDescription(dsn);
        if ((IsMySqlDriverText(dsn_driver) || IsMySqlDriverText(description)) &&
            !OdbcDriverInstalled(dsn_driver)) {
            ConnString merged;
            auto from_dsn = [&](const QString &key, const QStringList &ini_keys) {
                for (const QString &k : ini_keys) {
                    const QString v = IniValue(def_file, dsn, k);
                    if (!v.isEmpty()) {
                        merged.set(key, v);
                        return;
                    }
                }
            };
            if (!def_file.isEmpty()) {
                from_dsn(u"Server"_s, {u"SERVER"_s, u"HOST"_s});
                from_dsn(u"Port"_s, {u"PORT"_s});
                from_dsn(u"Database"_s, {u"DATABASE"_s, u"DB"_s});
                from_dsn(u"User"_s, {u"USER"_s, u"UID"_s});
                from_dsn(u"Password"_s, {u"PASSWORD"_s, u"PWD"_s});
                const QString socket = IniValue(def_file, dsn, u"SOCKET"_s);
                if (!socket.isEmpty() && !merged.contains(u"Server"_s))
                    merged.set(u"Server"_s, socket);
            }
            // Entries of the connection string itself win over the DSN's.
            const QList<std::pair<QString, QStringList>> overrides{{u"Database"_s, kDatabaseKeys},
                                                                   {u"User"_s, kUserKeys},
                                                                   {u"Password"_s, kPasswordKeys},
                                                                   {u"Port"_s, {u"Port"_s}},
                                                                   {u"Server"_s, {u"Server"_s, u"Host"_s}}};
            for (const auto &[key, keys] : overrides) {
                for (const QString &k : keys) {
                    if (cs.contains(k)) {
                        merged.set(key, cs.value(k));
                        break;
                    }
                }
            }
            return NativeTarget(merged, u"QMYSQL"_s);
        }
    }

    ServerTarget t;
    t.driver = u"QODBC"_s;
    t.password = cs.firstValue(kPasswordKeys);
    QStringList parts;
    const QString extended = cs.value(u"Extended Properties"_s).trimmed();
    if (!extended.isEmpty()) {
        parts.append(extended);
    } else {
        if (!driver.isEmpty())
            parts.append(u"DRIVER={"_s + OdbcDriverName(cs, {}) + u'}');
        else if (!dsn.isEmpty())
            AppendOdbc(parts, u"DSN"_s, dsn);
        else
            throw xError(u"The connection string names neither an ODBC data source nor a driver."_s);
        AppendOdbc(parts, u"SERVER"_s, cs.firstValue({u"Server"_s, u"Host"_s}));
        AppendOdbc(parts, u"PORT"_s, cs.value(u"Port"_s));
        AppendOdbc(parts, u"DATABASE"_s, cs.firstValue(kDatabaseKeys));
        for (const ConnEntry &e : cs.entries()) {
            if (!IsAdoKey(e.key))
                AppendOdbc(parts, e.key, e.value);
        }
    }
    const QString odbc_joined = parts.join(u';');
    if (!odbc_joined.contains(u"UID="_s, Qt::CaseInsensitive))
        AppendOdbc(parts, u"UID"_s, cs.firstValue(kUserKeys));
    if (!odbc_joined.contains(u"PWD="_s, Qt::CaseInsensitive))
        AppendOdbc(parts, u"PWD"_s, t.password);
    t.database = ForQtOdbc(parts.join(u';'));
    t.options = u"SQL_ATTR_LOGIN_TIMEOUT="_s + QString::number(TimeoutOf(cs));
    return t;
}

ServerTarget TargetFor(const ConnString &cs)
{
    const QString provider = cs.value(u"Provider"_s).trimmed();
    xConnEngine engine = xConnEngine::OdbcDsn;
    if (ConnEngineOfProvider(provider, &engine)) {
        switch (engine) {
        case xConnEngine::PostgreSQL:
            return NativeTarget(cs, u"QPSQL"_s);
        case xConnEngine::MySQL:
            return NativeTarget(cs, u"QMYSQL"_s);
        case xConnEngine::SqlServer:
            return OdbcForOleDbProvider(cs, kProviderSqlServer);
        case xConnEngine::Oracle:
            return OdbcForOleDbProvider(cs, kProviderOracle);
        case xConnEngine::Access:
            return OdbcForOleDbProvider(cs, kProviderAccess);
        case xConnEngine::OdbcDsn: // no provider means ODBC, as for ADO's own default
            return OdbcTarget(cs);
        }
    }
    throw xError(
        u"The provider \"%1\" is not supported; use PostgreSQL, MySQLProv (MySQL/MariaDB), SQLOLEDB, "
        u"MSDAORA, Microsoft.Jet or MSDASQL (ODBC)."_s.arg(provider));
}

} // namespace

int RecognizeProvider(DataSourceType db_type, const QString &ado_conn_str)
{
    if (db_type == DataSourceType::Local)
        return kProviderLocal;
    // The provider text: from the tenth character (after "Provider=") up to the first ";".
    const qsizetype semi = ado_conn_str.indexOf(u';');
    const QString provider = semi > 9 ? ado_conn_str.mid(9, semi - 9) : QString();
    if (provider.contains(u"SQLOLEDB"_s))
        return kProviderSqlServer;
    if (provider.contains(u"MSDAORA"_s) || provider.contains(u"OraOLEDB"_s))
        return kProviderOracle;
    if (provider.contains(u"Microsoft.Jet"_s))
        return kProviderAccess;
    if (provider.contains(u"PostgreSQL"_s))
        return kProviderPostgreSQL;
    if (provider.contains(u"MySQLProv"_s) || provider.contains(u"MariaDB"_s))
        return kProviderMySQL;
    if (provider.contains(u"MSDASQL"_s)) {
        const QString marker = u"Data Source="_s;
        const qsizetype at = ado_conn_str.indexOf(marker);
        QString dsn;
        if (at >= 0) {
            const qsizetype from = at + marker.size();
            const qsizetype end = ado_conn_str.indexOf(u';', from);
            dsn = ado_conn_str.mid(from, end < 0 ? -1 : end - from);
        }
        const QString description = UserDataSourceDescription(dsn).toUpper();
        if (description.contains(u"ACCESS"_s))
            return kProviderAccess;
        if (description.contains(u"ORACLE"_s))
            return kProviderOracle;
        if (description.contains(u"SQL SERVER"_s))
            return kProviderSqlServer;
        if (description.contains(u"MYSQL"_s))
            return kProviderMySQL;
        return kProviderOther;
    }
    return kProviderOther;
}

QString DatabaseDisplayName(DataSourceType db_type, const QString &location)
{
    if (db_type == DataSourceType::Local) {
        QString dir = QDir::cleanPath(location);
        const QString name = QFileInfo(dir).fileName();
        return name.isEmpty() ? QDir::toNativeSeparators(dir) : name;
    }
    // A data link file is known by its own name.
    if (location.endsWith(u".udl"_s, Qt::CaseInsensitive) && QFileInfo(location).isFile())
        return QFileInfo(location).completeBaseName();
    QString error;
    const QList<ConnToken> tokens = ScanConnString(location, &error);
    for (const QString &key : {u"Initial Catalog"_s, u"Database"_s, u"DSN"_s, u"Data Source"_s}) {
        for (auto it = tokens.crbegin(); it != tokens.crend(); ++it) {
            if (it->key.trimmed().compare(key, Qt::CaseInsensitive) != 0 || it->value.trimmed().isEmpty())
                continue;
            // A file as data source (Access, SQLite through ODBC) is known by its name.
            const QString value = it->value.trimmed();
            return value.contains(u'/') || value.contains(u'\\')
                       ? QFileInfo(QString(value).replace(u'\\', u'/')).completeBaseName()
                       : value;
        }
    }
    return u"OLE DB"_s + ProviderLabel(RecognizeProvider(db_type, location));
}

QString ProviderLabel(int kind)
{
    switch (kind) {
    case kProviderAccess:
        return u"(MS Access)"_s;
    case kProviderSqlServer:
        return u"(MS SQL Server)"_s;
    case kProviderOracle:
        return u"(Oracle)"_s;
    case kProviderMySQL:
        return u"(MySQL)"_s;
    case kProviderPostgreSQL:
        return u"(PostgreSQL)"_s;
    default:
        return {};
    }
}

namespace {

// A key whose value is a secret: any key ending in "password", "pwd", "passwd" or "passphrase"
// ("Password", "PWD", "Jet OLEDB:Database Password", "sslpassword"), in any case; "Password Hint" is not.
bool IsSecretKey(const QString &key)
{
    const QString k = key.trimmed().toLower();
    for (const char16_t *end : {u"password", u"pwd", u"passwd", u"passphrase"}) {
        if (k.endsWith(QStringView(end)))
            return true;
    }
    return false;
}

// The end (one past) of the value that starts at i: a quoted value ("..." or '...', the quote doubled
// inside), an ODBC braced value ({...}, "}}" inside), or plain text up to the next ";". Tolerant: an
// unterminated value runs to the end of the text.
qsizetype ValueEnd(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
        const QChar close = text[i] == u'{' ? QChar(u'}') : text[i];
        for (++i; i < n; ++i) {
            if (text[i] == close) {
                if (i + 1 < n && text[i + 1] == close) {
                    ++i;
                    continue;
                }
                return i + 1;
            }
        }
        return n;
    }
    while (i < n && text[i] != u';')
        ++i;
    while (i > 0 && i <= n && text[i - 1].isSpace())
        --i;
    return i;
}

// Masks text[from, to) in place, entry by entry; a value that itself holds entries (the quoted
// "Extended Properties" of an ODBC or Jet string) is masked inside as well.
void MaskRange(QString &text, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    while (i < to) {
        while (i < to && (text[i].isSpace() || text[i] == u';'))
            ++i;
        const qsizetype key_start = i;
        while (i < to && text[i] != u'=' && text[i] != u';')
            ++i;
        if (i >= to || text[i] == u';')
            continue; // an entry without "=" holds no value
        const QString key = text.mid(key_start, i - key_start);
        ++i;
        while (i < to && text[i].isSpace())
            ++i;
        const qsizetype value_begin = i;
        const qsizetype value_end = std::min(ValueEnd(text, i), to);
        if (value_end > value_begin && IsSecretKey(key)) {
            const QString stars = u"********"_s;
            text.replace(value_begin, value_end - value_begin, stars);
            to += stars.size() - (value_end - value_begin);
            i = value_begin + stars.size();
            continue;
        }
        const QString value = text.mid(value_begin, value_end - value_begin);
        if (value.contains(u'=')) {
            const bool wrapped = value.size() >= 2 &&
                                 (value.front() == u'"' || value.front() == u'\'' || value.front() == u'{');
            const qsizetype inner_from = value_begin + (wrapped ? 1 : 0);
            const qsizetype inner_to = value_end - (wrapped ? 1 : 0);
            const qsizetype before = text.size();
            MaskRange(text, inner_from, inner_to);
            const qsizetype grown = text.size() - before;
            to += grown;
            i = value_end + grown;
            continue;
        }
        i = value_end;
    }
}

} // namespace

QString MaskPasswords(const QString &conn_str)
{
    // Works on the text itself, so everything but the secret values stays exactly as written, also in a
    // string that does not parse.
    QString result = conn_str;
    MaskRange(result, 0, result.size());
    return result;
}

namespace {

// A database the user may only read (read-only media, a folder or file of another user) is opened
// read-only: WAL needs its side files beside the database, so read-write would fail even to list it.
bool MustOpenReadOnly(const QString &dir, const QString &path)
{
    return QFileInfo::exists(path) && (::access(QFile::encodeName(path).constData(), W_OK) != 0 ||
                                       ::access(QFile::encodeName(dir).constData(), W_OK) != 0);
}

} // namespace

QSqlDatabase OpenLocalDatabase(const QString &dir, const QString &connection_name)
{
    if (dir.isEmpty())
        throw xError(u"No folder is given for the local database."_s);
    if (!QDir().mkpath(dir))
        throw xError(u"Cannot create the database folder \"%1\"."_s.arg(QDir::toNativeSeparators(dir)));
    const QString path = QDir(dir).filePath(QString::fromLatin1(kLocalDatabaseFile));
    const bool read_only = MustOpenReadOnly(dir, path);
    QSqlDatabase db = AddConnection(u"QSQLITE"_s, connection_name);
    db.setDatabaseName(path);
    // Setting the connection up may briefly meet another connection doing the same (switching the journal
    // mode takes a lock), so that part waits a little; afterwards waiting for a lock is the lock wait
    // dialog's job and SQLite itself must not wait (the last pragma below).
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    auto fail = [&](const QString &what, const QSqlError &err) {
        const QString message =
            u"%1 \"%2\": %3"_s.arg(what, QDir::toNativeSeparators(path), err.text().trimmed());
        db = QSqlDatabase();
        DropConnection(connection_name);
        return xError(message);
    };
    if (read_only) {
        // Without the side files (and no right to make them) only an immutable open can read a WAL
        // database: tried when the plain read-only open cannot read.
        const QString uri = u"file:"_s + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
        for (const QString &query : {u"?mode=ro"_s, u"?mode=ro&immutable=1"_s}) {
            db.close();
            db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"_s);
            db.setDatabaseName(uri + query);
            if (!db.open())
                continue;
            QSqlQuery probe(db);
            if (probe.exec(u"select count(*) from sqlite_master"_s) && probe.next())
                break;
        }
        if (!db.isOpen())
            throw fail(u"Cannot open the local database"_s, db.lastError());
        for (const QString &pragma : {u"PRAGMA query_only=1"_s, u"PRAGMA busy_timeout=0"_s}) {
            QSqlQuery q(db);
            q.exec(pragma);
        }
        QSqlQuery probe(db);
        if (!probe.exec(u"select count(*) from sqlite_master"_s) || !probe.next()) {
            const QSqlError err = probe.lastError();
            probe = QSqlQuery();
            throw fail(u"Cannot read the local database"_s, err);
        }
        return db;
    }
    if (!db.open())
        throw fail(u"Cannot open the local database"_s, db.lastError());
    // synchronous=FULL syncs the journal at every commit: a document reported stored survives a power
    // cut (NORMAL could lose the last commits). Imports commit in batches to keep that cost small.
    const QStringList pragmas{u"PRAGMA journal_mode=WAL"_s, u"PRAGMA synchronous=FULL"_s,
                              u"PRAGMA foreign_keys=OFF"_s, u"PRAGMA busy_timeout=0"_s};
    for (const QString &pragma : pragmas) {
        QSqlQuery q(db);
        if (!q.exec(pragma)) {
            const QSqlError err = q.lastError();
            q = QSqlQuery();
            throw fail(u"Cannot prepare the local database"_s, err);
        }
    }
    return db;
}

ServerTarget ResolveServerTarget(const QString &conn_str)
{
    return TargetFor(ResolveConnString(conn_str));
}

int ConnectTimeout()
{
    return g_connect_timeout.load();
}

void SetConnectTimeout(int seconds)
{
    g_connect_timeout.store(seconds > 0 ? seconds : kDefaultConnectTimeout);
}

QStringList UserOdbcDataSources()
{
    QStringList names;
    for (const auto &[name, description] : ReadIniSection(UserOdbcIni(), u"ODBC Data Sources"_s))
        names.append(name);
    return names;
}

QSqlDatabase OpenServerConnection(const QString &conn_str, const QString &connection_name, int timeout_s)
{
    ConnString resolved = ResolveConnString(conn_str);
    if (timeout_s > 0)
        resolved.set(u"Connect Timeout"_s, QString::number(timeout_s));
    const ServerTarget t = TargetFor(resolved);
    QSqlDatabase db = AddConnection(t.driver, connection_name);
    if (!t.host.isEmpty())
        db.setHostName(t.host);
    if (t.port > 0)
        db.setPort(t.port);
    db.setDatabaseName(t.database);
    if (t.driver != u"QODBC"_s) {
        if (!t.user.isEmpty())
            db.setUserName(t.user);
        if (!t.password.isEmpty())
            db.setPassword(t.password);
    }
    db.setConnectOptions(t.options);
    if (!db.open()) {
        const QString message = u"Cannot connect to the data source \"%1\": %2"_s.arg(
            MaskPasswords(conn_str), MaskPasswords(DriverText(db.lastError(), t.password)));
        db = QSqlDatabase();
        DropConnection(connection_name);
        throw xError(message);
    }
    return db;
}
