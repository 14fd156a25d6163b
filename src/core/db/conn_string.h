// ADO-style connection strings: "Key=Value;Key="quoted;value";..." parsed into entries, looked up by
// case-insensitive key, and written back with quoting; also the ODBC form of the same idea ("{...}" values).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The keys that name the same thing in the connection strings of different providers, in the order
// they are looked for (ConnString::firstValue).
inline const QStringList kHostKeys{QStringLiteral("Data Source"), QStringLiteral("Server"),
                                   QStringLiteral("Host")};
inline const QStringList kDatabaseKeys{QStringLiteral("Initial Catalog"), QStringLiteral("Database")};
inline const QStringList kUserKeys{QStringLiteral("User ID"), QStringLiteral("UID"), QStringLiteral("User")};
inline const QStringList kPasswordKeys{QStringLiteral("Password"), QStringLiteral("Pwd")};

struct ConnEntry
{
    QString key;   // as written, trimmed
    QString value; // unquoted
};

class ConnString
{
public:
    ConnString() = default;

    // Parses text; throws xError naming the fault (unterminated quote, entry without "=", empty key,
    // text after a closing quote). Empty entries (";;", a trailing ";") are allowed.
    static ConnString Parse(const QString &text);

    const QList<ConnEntry> &entries() const { return entries_; }
    bool contains(const QString &key) const;
    // Value of the last entry with this key (any case), or an empty text.
    QString value(const QString &key) const;
    // Value of the first of several keys present, e.g. {"User ID", "UID", "User"}.
    QString firstValue(const QStringList &keys) const;
    void set(const QString &key, const QString &value);
    void remove(const QString &key);

    // Written back as "Key=Value;..." with values quoted where needed.
    QString toString() const;

private:
    QList<ConnEntry> entries_;
};

// A value as it must be written in a connection string: quoted with " (or ' when it holds ") when it
// contains ";", "=", quotes or surrounding spaces.
QString QuoteConnValue(const QString &value);

// A value as it must be written in an ODBC connect string: in braces, "}" doubled, when it holds
// anything that could end or start an attribute.
QString QuoteOdbcValue(const QString &value);

// True for the keys that carry a password: Password and Pwd, in any case.
bool IsPasswordKey(const QString &key);

// One entry as found by the scanner, with the span of its value in the text (quotes included).
struct ConnToken
{
    QString key;
    QString value;
    qsizetype value_begin = 0;
    qsizetype value_end = 0; // one past the last character
};

// The scanner behind Parse, tolerant: it never throws, returns what it could read and puts the first
// fault into *error (empty when none). Fault texts name keys and positions, never values, so that a
// password is not echoed through an error.
QList<ConnToken> ScanConnString(const QString &text, QString *error);
