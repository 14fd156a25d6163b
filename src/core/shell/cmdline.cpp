// The desktop program's command line: the hidden-run switch and the names of files to import.
#include "core/shell/cmdline.h"

bool HasAutomationSwitch(const QString &cmdline)
{
    return cmdline.toUpper().contains(QLatin1String("/AUTOMATION"));
}

namespace {

// The names of a line made only of double-quoted names separated by single spaces; nothing for any other
// line.
QStringList QuotedNames(const QString &cmdline)
{
    QStringList names;
    qsizetype i = 0;
    while (i < cmdline.size()) {
        if (cmdline.at(i) != u'"')
            return {};
        const qsizetype close = cmdline.indexOf(u'"', i + 1);
        if (close < 0)
            return {};
        names.append(cmdline.mid(i + 1, close - i - 1));
        i = close + 1;
        if (i == cmdline.size())
            break;
        if (cmdline.at(i) != u' ' || i + 1 == cmdline.size())
            return {};
        ++i;
    }
    return names;
}

// The old rule of the one-text command line; a file manager hands over names it cannot split back.
QStringList SplitByExtensions(const QString &cmdline)
{
    // Positions are counted in the command line itself, quotes included.
    const auto is_point_at = [&cmdline](qsizetype i) { return i >= 0 && cmdline.at(i) == u'.'; };
    QStringList names;
    QString name;
    for (qsizetype i = 0; i < cmdline.size(); ++i) {
        const QChar c = cmdline.at(i);
        if (c == u'"')
            continue;
        if (c == u' ' && (is_point_at(i - 4) || is_point_at(i - 5))) {
            names.append(name);
            name.clear();
            continue;
        }
        name.append(c);
    }
    names.append(name);
    return names;
}

} // namespace

QStringList SplitArgFiles(const QString &cmdline)
{
    const QStringList quoted = QuotedNames(cmdline);
    return quoted.isEmpty() ? SplitByExtensions(cmdline) : quoted;
}

QStringList ArgFiles(const QStringList &args)
{
    if (args.size() == 1 && args.first().contains(u'"'))
        return SplitArgFiles(args.first());
    QStringList files;
    for (const QString &a : args)
        if (!a.isEmpty() && !HasAutomationSwitch(a))
            files.append(a);
    return files;
}

QString JoinCommandLine(const QStringList &args)
{
    QStringList parts;
    bool holds_quotes = false;
    for (const QString &a : args) {
        parts.append(a.contains(u' ') ? u'"' + a + u'"' : a);
        holds_quotes = holds_quotes || a.contains(u'"');
    }
    const QString plain = parts.join(u' ');
    if (holds_quotes || args.isEmpty() || SplitArgFiles(plain) == args)
        return plain;
    // A file manager's "Open with" hands over names with spaces, points and no extension at all: each
    // argument is kept whole by quoting them all.
    parts.clear();
    for (const QString &a : args)
        parts.append(u'"' + a + u'"');
    return parts.join(u' ');
}
