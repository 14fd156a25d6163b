// The manual page and the bash completion of folioquell-cli, written from the command table (CliCommands())
// and the shared options, the same sources --help prints.
#include "app/cli/cli_doc.h"

#include "app/cli/cli.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString kProgram = u"folioquell-cli"_s;

// Text from the table as roff: backslashes and hyphens escaped, a leading control character defused.
QString Roff(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\')
            out += u"\\e"_s;
        else if (c == u'-')
            out += u"\\-"_s;
        else
            out += c;
    }
    if (out.startsWith(u'.') || out.startsWith(u'\''))
        out.prepend(u"\\&"_s);
    return out;
}

// "\fB\-\-folder\fR \fIID\fR": an option's names in bold and its value in italics.
QString RoffOption(const QCommandLineOption &o)
{
    QStringList names;
    for (const QString &n : o.names())
        names.append(u"\\fB"_s + Roff((n.size() == 1 ? u"-"_s : u"--"_s) + n) + u"\\fR"_s);
    QString text = names.join(u", "_s);
    if (!o.valueName().isEmpty())
        text += u" \\fI"_s + Roff(o.valueName()) + u"\\fR"_s;
    return text;
}

void RoffOptionList(QString &out, const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &o : options)
        out += u".TP\n"_s + RoffOption(o) + u'\n' + Roff(o.description()) + u'\n';
}

// What a command line word stands for, from the name of its value ("DIR", "PATH", "FILE..."): a folder, a
// file, or something the shell cannot offer (an id, a name, a connection string).
QString ValueKind(const QString &value_name)
{
    if (value_name.contains(u"DIR"_s))
        return u"dir"_s;
    if (value_name.contains(u"FILE"_s) || value_name.contains(u"PATH"_s))
        return u"file"_s;
    return u"none"_s;
}

QString OptionSpellings(const QList<QCommandLineOption> &options)
{
    QStringList words;
    for (const QCommandLineOption &o : options)
        for (const QString &n : o.names())
            words.append((n.size() == 1 ? u"-"_s : u"--"_s) + n);
    return words.join(u' ');
}

// Value-taking options of the given kind, spelt as on the command line.
QString ValueOptions(const QList<QCommandLineOption> &options, const QString &kind)
{
    QList<QCommandLineOption> with_value;
    for (const QCommandLineOption &o : options)
        if (!o.valueName().isEmpty() && ValueKind(o.valueName()) == kind)
            with_value.append(o);
    return OptionSpellings(with_value);
}

// A word for a bash script in single quotes.
QString ShellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

// The variables one level of the command line sets for the completion function: the options, the
// value-taking options by kind, and what each positional argument is.
QString CompletionLevel(const QList<QCommandLineOption> &options, const QString &usage)
{
    QStringList kinds;
    bool repeat = false;
    // Of a usage with alternatives ("FILE... | --recursive DIR..."), the first form gives the arguments.
    for (const QString &word : usage.section(u'|', 0, 0).split(u' ', Qt::SkipEmptyParts)) {
        kinds.append(ValueKind(word));
        repeat = word.endsWith(u"..."_s);
    }
    return u"opts="_s + ShellQuoted(OptionSpellings(options)) + u"; val_dir="_s +
           ShellQuoted(ValueOptions(options, u"dir"_s)) + u"; val_file="_s +
           ShellQuoted(ValueOptions(options, u"file"_s)) + u"; val_none="_s +
           ShellQuoted(ValueOptions(options, u"none"_s)) + u"; args=("_s + kinds.join(u' ') +
           u"); repeat="_s + (repeat ? u"1"_s : u"0"_s);
}

} // namespace

QString CliManPage(const QString &version, const QString &date)
{
    QString out;
    out += u".\\\" folioquell-cli(1): the manual page of Folioquell's command line.\n"_s
           u".\\\" Written by folioquell-cli-doc from the command table that --help prints; do not edit.\n"_s;
    out += u".TH FOLIOQUELL\\-CLI 1 \""_s + Roff(date) + u"\" \"Folioquell "_s + Roff(version) +
           u"\" \"User Commands\"\n"_s;
    out += u".SH NAME\n"_s + Roff(kProgram) +
           u" \\- work with a Folioquell document database without a display\n"_s;
    out += u".SH SYNOPSIS\n"_s
           u".B folioquell\\-cli\n"_s
           u"[\\fB\\-\\-local\\fR \\fIDIR\\fR | \\fB\\-\\-connect\\fR \\fISTRING\\fR]\n"_s
           u"\\fICOMMAND\\fR [\\fIOPTIONS\\fR] [\\fIARGS\\fR]\n.br\n"_s
           u".B folioquell\\-cli\n\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n.br\n"_s
           u".B folioquell\\-cli\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n"_s;
    out +=
        u".SH DESCRIPTION\n"_s
        u"Folioquell keeps documents (office documents, images, PDFs) inside one database and shows them in a\n"_s
        u"tree of folders.\n.B folioquell\\-cli\n"_s
        u"does the desktop program's work on such a database from a shell: it creates databases, makes and\n"_s
        u"lists folders, imports, shows and exports documents.\n.PP\n"_s
        u"The database is a local one in a folder (\\fB\\-\\-local\\fR) or a data source named by an ADO\\-style\n"_s
        u"connection string (\\fB\\-\\-connect\\fR); PostgreSQL, MariaDB/MySQL and ODBC data sources are\n"_s
        u"served, for example:\n.PP\n.RS\n.nf\n"_s
        u"Provider=PostgreSQL;Server=127.0.0.1;Port=5432;Initial Catalog=docs;User ID=me;Password=...\n"_s
        u".fi\n.RE\n.PP\n"_s
        u"Without either option the database named by the user's settings is used, as the desktop program\n"_s
        u"does.\n"_s;
    out += u".SH OPTIONS\n"_s
           u"The connection options may stand before or after the command.\n"_s;
    RoffOptionList(out,
                   CliConnectionOptions() + QList<QCommandLineOption>{CliHelpOption(), CliVersionOption()});
    out += u".SH COMMANDS\n"_s;
    for (const xCliCommand &c : CliCommands()) {
        out += u".SS \""_s + Roff(c.name);
        if (!c.options.isEmpty())
            out += u" [OPTIONS]"_s;
        if (!c.usage.isEmpty())
            out += u' ' + Roff(c.usage);
        out += u"\"\n"_s + Roff(c.summary.left(1).toUpper() + c.summary.mid(1)) + u".\n"_s;
        RoffOptionList(out, c.options);
    }
    out += u".SH EXIT STATUS\n"_s
           u".TP\n.B 0\nThe command succeeded.\n"_s
           u".TP\n.B 1\nThe command failed; the reason is written to standard error.\n"_s
           u".TP\n.B 2\nThe command line could not be understood.\n"_s;
    out += u".SH FILES\n"_s
           u".TP\n.I ~/.config/Marlquent/PVX.conf\n"_s
           u"The user's settings, shared with the desktop program; they name the database used without\n"_s
           u"\\fB\\-\\-local\\fR or \\fB\\-\\-connect\\fR.\n"_s
           u".TP\n.I ~/.local/share/Marlquent/Folioquell/\n"_s
           u"The user's data folder, which holds the default local database.\n"_s;
    out += u".SH EXAMPLES\n"_s
           u".nf\n"_s
           u"folioquell\\-cli create\\-db \\-\\-local /tmp/x\n"_s
           u"folioquell\\-cli \\-\\-local /tmp/x mkdir 0 Letters\n"_s
           u"folioquell\\-cli \\-\\-local /tmp/x import \\-\\-folder 1 a.pdf b.jpg c.docx\n"_s
           u"folioquell\\-cli \\-\\-local /tmp/x ls 1\n"_s
           u".fi\n"_s;
    out += u".SH SEE ALSO\n"_s
           u".BR folioquell (1)\n"_s;
    return out;
}

QString CliBashCompletion()
{
    const QList<QCommandLineOption> global =
        CliConnectionOptions() + QList<QCommandLineOption>{CliHelpOption(), CliVersionOption()};
    QStringList names;
    QString cases;
    for (const xCliCommand &c : CliCommands()) {
        names.append(c.name);
        cases +=
            u"        "_s + ShellQuoted(c.name) + u") "_s +
            CompletionLevel(c.options + CliConnectionOptions() + QList<QCommandLineOption>{CliHelpOption()},
                            c.usage) +
            u" ;;\n"_s;
    }

    QString out;
    out += u"# bash completion for folioquell-cli: its commands, their options, and file or folder names.\n"_s
           u"# Written by folioquell-cli-doc from the command table that --help prints; do not edit.\n\n"_s;
    out +=
        u"_folioquell_cli_reply()\n{\n"_s
        u"    case $1 in\n"_s
        u"        dir) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$2\") ;;\n"_s
        u"        file) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$2\") ;;\n"_s
        u"        *) COMPREPLY=() ;;\n"_s
        u"    esac\n}\n\n"_s;
    out +=
        u"_folioquell_cli()\n{\n"_s
        u"    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"_s
        u"    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"_s
        u"    local commands="_s +
        ShellQuoted(names.join(u' ')) +
        u"\n"_s
        u"    local opts val_dir val_file val_none args repeat\n"_s
        u"    "_s +
        CompletionLevel(global, QString()) +
        u"\n"_s
        u"    # The command is the first word that is neither an option nor an option's value.\n"_s
        u"    local i=1 cmd= word\n"_s
        u"    while ((i < COMP_CWORD)); do\n"_s
        u"        word=${COMP_WORDS[i]}\n"_s
        u"        if [[ -n $word && \" $val_dir $val_file $val_none \" == *\" $word \"* ]]; then ((i += 2)); continue; fi\n"_s
        u"        if [[ $word == -* ]]; then ((i += 1)); continue; fi\n"_s
        u"        cmd=$word\n"_s
        u"        break\n"_s
        u"    done\n"_s
        u"    local npos=0\n"_s
        u"    if [[ -n $cmd ]]; then\n"_s
        u"        case $cmd in\n"_s +
        cases +
        u"        *) return 0 ;;\n"_s
        u"        esac\n"_s
        u"        # Positional arguments before the word being completed; negative numbers are arguments.\n"_s
        u"        for ((i += 1; i < COMP_CWORD; i += 1)); do\n"_s
        u"            word=${COMP_WORDS[i]}\n"_s
        u"            if [[ -n $word && \" $val_dir $val_file $val_none \" == *\" $word \"* ]]; then ((i += 1)); continue; fi\n"_s
        u"            [[ $word == -* && $word != -[0-9]* ]] || ((npos += 1))\n"_s
        u"        done\n"_s
        u"    fi\n"_s
        u"    if [[ -n $prev && \" $val_dir \" == *\" $prev \"* ]]; then _folioquell_cli_reply dir \"$cur\"; return 0; fi\n"_s
        u"    if [[ -n $prev && \" $val_file \" == *\" $prev \"* ]]; then _folioquell_cli_reply file \"$cur\"; return 0; fi\n"_s
        u"    if [[ -n $prev && \" $val_none \" == *\" $prev \"* ]]; then COMPREPLY=(); return 0; fi\n"_s
        u"    if [[ $cur == -* && $cur != -[0-9]* ]]; then\n"_s
        u"        mapfile -t COMPREPLY < <(compgen -W \"$opts\" -- \"$cur\")\n"_s
        u"    elif [[ -z $cmd ]]; then\n"_s
        u"        mapfile -t COMPREPLY < <(compgen -W \"$commands\" -- \"$cur\")\n"_s
        u"    elif ((npos < ${#args[@]})); then\n"_s
        u"        _folioquell_cli_reply \"${args[npos]}\" \"$cur\"\n"_s
        u"    elif ((repeat && ${#args[@]} > 0)); then\n"_s
        u"        _folioquell_cli_reply \"${args[${#args[@]} - 1]}\" \"$cur\"\n"_s
        u"    else\n"_s
        u"        COMPREPLY=()\n"_s
        u"    fi\n"_s
        u"    return 0\n"_s
        u"}\n\n"_s
        u"complete -F _folioquell_cli folioquell-cli\n"_s;
    return out;
}
