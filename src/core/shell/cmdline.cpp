// The desktop program's command line: the hidden-run switch, --help and --version, the names of files to
// import.
#include "core/shell/cmdline.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

bool IsAutomationSwitch(const QString &arg)
{
    return arg.compare(u"/AUTOMATION"_s, Qt::CaseInsensitive) == 0;
}

// An option: a word that begins with "-" (a file manager hands over absolute paths, and "./-x.pdf" or "--"
// names a file that begins with one).
bool IsOption(const QString &arg)
{
    return arg.size() > 1 && arg.startsWith(u'-');
}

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

bool HasAutomationSwitch(const QStringList &args)
{
    return ParseDesktopCommandLine(args).automation;
}

QStringList SplitArgFiles(const QString &cmdline)
{
    const QStringList quoted = QuotedNames(cmdline);
    return quoted.isEmpty() ? SplitByExtensions(cmdline) : quoted;
}

QStringList ArgFiles(const QStringList &args)
{
    return ParseDesktopCommandLine(args).files;
}

xDesktopCommandLine ParseDesktopCommandLine(const QStringList &args)
{
    xDesktopCommandLine out;
    if (args.size() == 1 && args.first().contains(u'"')) {
        out.files = SplitArgFiles(args.first());
        return out;
    }
    bool names_only = false;
    for (const QString &a : args) {
        if (a.isEmpty())
            continue;
        if (!names_only) {
            if (a == u"--"_s) {
                names_only = true;
                continue;
            }
            if (IsAutomationSwitch(a)) {
                out.automation = true;
                continue;
            }
            if (a == u"-h"_s || a == u"--help"_s) {
                out.help = true;
                continue;
            }
            if (a == u"--version"_s) {
                out.version = true;
                continue;
            }
            if (IsOption(a)) {
                if (out.error.isEmpty())
                    out.error = QCoreApplication::translate("cmdline", "unknown option '%1'").arg(a);
                continue;
            }
        }
        out.files.append(a);
    }
    return out;
}

QString DesktopUsageText()
{
    return QCoreApplication::translate(
        "cmdline",
        "Usage: folioquell [FILE...]\n"
        "       folioquell /AUTOMATION\n"
        "Folioquell keeps documents (office files, images, PDFs) in one database and shows them in a tree\n"
        "of folders.\n"
        "\n"
        "  FILE...        import the files into a folder chosen for them; when Folioquell is running\n"
        "                 already, its window imports them\n"
        "  /AUTOMATION    open the database without a window, then end\n"
        "  -h, --help     show this help, then end\n"
        "  --version      show the version, then end\n"
        "  --             every argument after it is a file name\n"
        "\n"
        "folioquell-cli does the same work without a window: folioquell-cli --help.\n");
}
