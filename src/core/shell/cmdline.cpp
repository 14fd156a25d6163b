// The desktop program's command line: the hidden-run switch and the names of files to import.
#include "core/shell/cmdline.h"

bool HasAutomationSwitch(const QString &cmdline)
{
    return cmdline.toUpper().contains(QLatin1String("/AUTOMATION"));
}

QStringList SplitArgFiles(const QString &cmdline)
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
    for (const QString &a : args)
        parts.append(a.contains(u' ') ? u'"' + a + u'"' : a);
    return parts.join(u' ');
}
