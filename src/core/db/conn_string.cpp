// ADO-style connection strings: scanning, parsing, lookup and quoting.
// The grammar is that of OLE DB: entries split by ";", values optionally in "..." or '...' quotes.
#include "core/db/conn_string.h"

#include "core/shell/errors.h"

using namespace Qt::StringLiterals;

namespace {

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

} // namespace

// Reads the text in one pass, entry by entry: spaces and empty ";" entries are skipped, then the
// key is read up to its "=", then the value, either quoted or running plain to the next ";". A
// faulty entry is passed over or cut short at its ";", so scanning always reaches the end and
// later entries are still returned.
QList<ConnToken> ScanConnString(const QString &text, QString *error)
{
    QList<ConnToken> tokens;
    QString first_error;
    // Only the first fault is kept; later ones are dropped, but scanning goes on.
    auto fail = [&](const QString &message) {
        if (first_error.isEmpty())
            first_error = message;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Counts non-empty entries from 1 for the fault texts; character positions are reported from 1
    // as well.
    int entry_no = 0;
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        if (text[i] == u';') {
            ++i;
            continue;
        }
        ++entry_no;
        const qsizetype entry_start = i;
        // The key runs to the first single "="; "==" stands for a literal "=" inside a key.
        QString key;
        bool has_equals = false;
        while (i < n && text[i] != u';') {
            if (text[i] == u'=') {
                // Example: "a==b=1" gives the key "a=b" and the value "1".
                if (i + 1 < n && text[i + 1] == u'=') {
                    key += u'=';
                    i += 2;
                    continue;
                }
                has_equals = true;
                ++i;
                break;
            }
            key += text[i];
            ++i;
        }
        if (!has_equals) {
            fail(u"entry %1 (at character %2) has no \"=\""_s.arg(entry_no).arg(entry_start + 1));
            // An entry without "=" yields no token; the next pass of the loop skips the ";".
            continue; // i stands on ";" or at the end
        }
        key = key.trimmed();
        const QString key_name = key.isEmpty() ? u"(no key)"_s : key;
        if (key.isEmpty())
            fail(u"entry %1 (at character %2) has no key before \"=\""_s.arg(entry_no).arg(entry_start + 1));

        while (i < n && text[i].isSpace() && text[i] != u';')
            ++i;
        ConnToken token;
        token.key = key;
        // For a quoted value the span starts at the opening quote and ends after the closing one.
        token.value_begin = i;
        if (i < n && IsQuote(text[i])) {
            const QChar quote = text[i];
            ++i;
            bool closed = false;
            QString value;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote of the kind that opened the value stands for one, e.g.
                    // 'it''s' reads as it's.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i];
                ++i;
            }
            token.value = value;
            token.value_end = i;
            // An unterminated value keeps the rest of the text and ends at the text's end; the
            // token is still added when the key is not empty.
            if (!closed) {
                fail(u"the value of \"%1\" has an unterminated quote"_s.arg(key_name));
            } else {
                while (i < n && text[i].isSpace())
                    ++i;
                // Stray text after the closing quote is skipped up to the next ";" so the entries
                // after it are still read.
                if (i < n && text[i] != u';') {
                    fail(u"unexpected text after the quoted value of \"%1\""_s.arg(key_name));
                    while (i < n && text[i] != u';')
                        ++i;
                }
            }
        } else {
            qsizetype end = i;
            while (end < n && text[end] != u';')
                ++end;
            // Trailing spaces of a plain value are dropped, and value_end stops at its last
            // non-space character; i moves on to the ";" or the end.
            qsizetype last = end;
            while (last > i && text[last - 1].isSpace())
                --last;
            token.value = text.mid(i, last - i);
            token.value_end = last;
            i = end;
        }
        // An entry with an empty key is reported (above) but never becomes a token.
        if (!key.isEmpty())
            tokens.append(token);
    }
    if (error)
        *error = first_error;
    return tokens;
}

ConnString ConnString::Parse(const QString &text)
{
    QString error;
    const QList<ConnToken> tokens = ScanConnString(text, &error);
    // Any fault throws, so a partly read string is never returned.
    if (!error.isEmpty())
        throw xError(u"The connection string does not parse: %1."_s.arg(error));
    ConnString result;
    // Duplicate keys are kept in their order; value() picks the last one.
    for (const ConnToken &t : tokens)
        result.entries_.append({t.key, t.value});
    return result;
}

bool ConnString::contains(const QString &key) const
{
    for (const ConnEntry &e : entries_) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ConnString::value(const QString &key) const
{
    // OLE DB lets a later entry override an earlier one of the same key.
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        if (entries_[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return entries_[i].value;
    }
    return {};
}

// The order of the list decides, not the position in the string: with "UID=a;User ID=b" and
// kUserKeys the result is "b". A key that is present with an empty value ends the search with an
// empty text.
QString ConnString::firstValue(const QStringList &keys) const
{
    for (const QString &k : keys) {
        if (contains(k))
            return value(k);
    }
    return {};
}

void ConnString::set(const QString &key, const QString &value)
{
    // Every entry of the key, in any case, is dropped first, so the new entry appears once, at the
    // end, with this spelling of the key.
    remove(key);
    entries_.append({key, value});
}

void ConnString::remove(const QString &key)
{
    entries_.removeIf([&](const ConnEntry &e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
}

QString ConnString::toString() const
{
    QStringList parts;
    for (const ConnEntry &e : entries_) {
        QString key = e.key;
        // Doubling "=" undoes the key rule of the scanner, so Parse reads the string back to the
        // same entries.
        key.replace(u"="_s, u"=="_s);
        parts.append(key + u'=' + QuoteConnValue(e.value));
    }
    return parts.join(u';');
}

QString QuoteConnValue(const QString &value)
{
    const bool needs_quotes = value.contains(u';') || value.contains(u'"') || value.contains(u'\'') ||
                              value.contains(u'=') ||
                              (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs_quotes)
        return value;
    // A double quote is preferred, then a single one; with both kinds inside, the double quotes
    // are doubled, e.g. a"b'c becomes "a""b'c", which the scanner reads back as a"b'c.
    if (!value.contains(u'"'))
        return u'"' + value + u'"';
    if (!value.contains(u'\''))
        return u'\'' + value + u'\'';
    QString doubled = value;
    doubled.replace(u"\""_s, u"\"\""_s);
    return u'"' + doubled + u'"';
}

QString QuoteOdbcValue(const QString &value)
{
    // Space is in this set, so any value with a space is braced; only "}" needs escaping inside
    // braces.
    static const QString special = u";{}=[](),?*!@ "_s;
    bool needs = false;
    for (QChar c : value) {
        if (special.contains(c)) {
            needs = true;
            break;
        }
    }
    if (!needs)
        return value;
    QString escaped = value;
    escaped.replace(u"}"_s, u"}}"_s);
    return u'{' + escaped + u'}';
}

bool IsPasswordKey(const QString &key)
{
    // Matches just these two names after trimming, in any case.
    const QString k = key.trimmed();
    return k.compare(u"Password"_s, Qt::CaseInsensitive) == 0 ||
           k.compare(u"Pwd"_s, Qt::CaseInsensitive) == 0;
}
