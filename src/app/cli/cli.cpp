// folioquell-cli: parsing the command line (the connection options, then one parser per command for its
// own options), the command table, --help and the database commands.
#include "app/cli/cli.h"

#include "core/db/connection.h"
#include "core/db/schema.h"
#include "core/shell/errors.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Each call appends its group to the list in turn, so the order of these calls is the order in
// which commands appear in --help and in the generated manual page and completion.
void AddBuiltinCliCommands(std::vector<xCliCommand> &commands)
{
    AddDatabaseCliCommands(commands);
    AddStoreCliCommands(commands);
    AddFolderCliCommands(commands);
    AddBackupCliCommands(commands);
    AddScanCliCommands(commands);
    AddSearchCliCommands(commands);
}

// Printed in usage, version and error lines, and also passed as the first element to each
// QCommandLineParser::parse call, which treats that element as the program name and skips it.
const QString kProgram = u"folioquell-cli"_s;

// Each option gets one line, with its syntax padded to 26 columns; leftJustified does not truncate
// by default, so a longer syntax pushes its description to the right. For example, "--local DIR"
// (11 characters) is followed by 15 spaces, then one more space before the description.
void PrintOptions(QTextStream &out, const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &o : options)
        out << "  " << CliOptionSyntax(o).leftJustified(26) << ' ' << o.description() << '\n';
}

// The general help lists only the connection options and each command's name, usage and summary. A
// command's own options appear only with "COMMAND --help".
void PrintHelp(QTextStream &out)
{
    out << "Usage: " << kProgram
        << " [--local DIR | --connect \"CONNECTION STRING\"] COMMAND [OPTIONS] [ARGS]\n"
        << "       " << kProgram << " COMMAND --help\n"
        << "       " << kProgram << " --help | --version\n\n"
        << "Without --local or --connect the database named by the user's settings is used.\n\n"
        << "Options:\n";
    PrintOptions(out, CliConnectionOptions());
    out << "\nCommands:\n";
    for (const xCliCommand &c : CliCommands()) {
        // For example, "mkdir" with usage "PARENT_ID NAME" prints as "mkdir PARENT_ID NAME", while
        // "tree", which has no usage, prints as just "tree". The result is padded to 28 columns.
        const QString head = c.usage.isEmpty() ? c.name : c.name + u' ' + c.usage;
        out << "  " << head.leftJustified(28) << ' ' << c.summary << '\n';
    }
    out << "\n'" << kProgram << " COMMAND --help' lists a command's own options.\n";
    out.flush();
}

// "[OPTIONS]" and the Options section appear only when the command declares options of its own.
// The connection options, which its parser also accepts, are not repeated here.
void PrintCommandHelp(QTextStream &out, const xCliCommand &c)
{
    out << "Usage: " << kProgram << " [--local DIR | --connect STRING] " << c.name;
    if (!c.options.isEmpty())
        out << " [OPTIONS]";
    if (!c.usage.isEmpty())
        out << ' ' << c.usage;
    out << "\n\n" << c.summary << "\n";
    if (!c.options.isEmpty()) {
        out << "\nOptions:\n";
        PrintOptions(out, c.options);
    }
    out.flush();
}

// The location as it may be shown: a connection string's passwords are masked.
QString ShownLocation(const xDbSettings &s)
{
    // A local path is shown as it is, but a server connection string goes through MaskPasswords,
    // so messages never echo a password given with --connect.
    return s.db_type == DataSourceType::Local ? s.db_path : MaskPasswords(s.ado_conn_str);
}

// Negative numbers ("mkdir -1 NAME") are arguments, not options: they are hidden from the parser behind a
// marker and restored afterwards.
const QChar kNumberMark = QChar(0x1F);

// The pattern matches a whole word made of a minus and digits only, so "-1" and "-42" get the
// marker and "-1x", "--5" and "-" do not. Because a marked word no longer starts with '-', the
// parser files it as a positional argument instead of rejecting it as an unknown option.
QStringList HideNegativeNumbers(const QStringList &args)
{
    // Static, so the expression is compiled once and reused on every call.
    static const QRegularExpression number(u"^-[0-9]+$"_s);
    QStringList out = args;
    for (QString &a : out)
        if (number.match(a).hasMatch())
            a.prepend(kNumberMark);
    return out;
}

// Takes the list by value and edits that copy, removing the first character of each word that
// starts with the marker.
QStringList RestoreNegativeNumbers(QStringList args)
{
    for (QString &a : args)
        if (a.startsWith(kNumberMark))
            a.remove(0, 1);
    return args;
}

} // namespace

// Both options take a value (the third constructor argument), so the parser reports an error when
// the value is missing. They are registered on both the global parser and each command's parser,
// so they may appear before or after the command name.
QList<QCommandLineOption> CliConnectionOptions()
{
    return {QCommandLineOption(u"local"_s, u"use the local database in DIR"_s, u"DIR"_s),
            QCommandLineOption(u"connect"_s, u"use the data source named by the connection string"_s,
                               u"STRING"_s)};
}

QCommandLineOption CliHelpOption()
{
    return QCommandLineOption({u"h"_s, u"help"_s}, u"show this help"_s);
}

QCommandLineOption CliVersionOption()
{
    return QCommandLineOption({u"V"_s, u"version"_s}, u"show the version"_s);
}

// One-character names get a single dash and longer ones two, and the value name follows after a
// space. For example, the result is "-V, --version" or "--local DIR".
QString CliOptionSyntax(const QCommandLineOption &o)
{
    QStringList names;
    for (const QString &n : o.names())
        names.append((n.size() == 1 ? u"-"_s : u"--"_s) + n);
    QString text = names.join(u", "_s);
    if (!o.valueName().isEmpty())
        text += u' ' + o.valueName();
    return text;
}

// QString::toInt reads base 10 and sets ok to false on empty text, non-digit text or a value
// outside int's range. For example, "12" gives 12 and "-1" gives -1, while "abc" throws with what
// and the text in the message.
int CliNumber(const QString &text, const QString &what)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        throw xError(u"%1 must be a number, not \"%2\""_s.arg(what, text));
    return n;
}

// All identifiers are converted before any step runs, so one bad number throws out of CliForEachId
// and nothing is done. Only xError is caught per id; any other exception stops the loop and
// reaches RunCli. An empty list runs no step and returns 0, and a duplicate id runs its step
// twice.
int CliForEachId(xCliContext &ctx, const QStringList &args, const QString &what,
                 const std::function<void(int id)> &step)
{
    QList<int> ids;
    for (const QString &a : args)
        ids.append(CliNumber(a, what));
    int failed = 0;
    for (int id : ids) {
        try {
            step(id);
        } catch (const xError &e) {
            ++failed;
            ctx.err << id << ": " << e.message() << '\n';
        }
    }
    // The tally is printed only for more than one id. For example, 3 ids with 1 failure print "1
    // of 3 failed", while a single failing id prints only its own line.
    if (failed > 0 && ids.size() > 1)
        ctx.err << failed << " of " << ids.size() << " failed\n";
    ctx.err.flush();
    return failed > 0 ? 1 : 0;
}

// parser stays null until RunCli sets it after parsing, so these accessors return false or empty
// values instead of dereferencing null.
bool xCliContext::IsSet(const QString &option) const
{
    return parser && parser->isSet(option);
}

QString xCliContext::Value(const QString &option) const
{
    return parser ? parser->value(option) : QString();
}

QStringList xCliContext::Values(const QString &option) const
{
    return parser ? parser->values(option) : QStringList();
}

// A missing or empty value reaches CliNumber as empty text and throws with the option spelt as
// "--name".
int xCliContext::IntValue(const QString &option) const
{
    return CliNumber(Value(option), u"--"_s + option);
}

// --local takes precedence over --connect, which takes precedence over the stored settings; RunCli
// has already rejected giving both options together. An empty local path can come only from the
// settings, because RunCli refuses an empty --local.
xDbSettings xCliContext::Settings() const
{
    xDbSettings s;
    if (has_local) {
        s.db_type = DataSourceType::Local;
        s.db_path = local_dir;
    } else if (has_connect) {
        s.db_type = DataSourceType::Server;
        s.ado_conn_str = conn_str;
    } else {
        xRegValues reg_vals;
        reg_vals.Load();
        s = DbSettingsOf(reg_vals);
    }
    if (s.db_type == DataSourceType::Local && s.db_path.isEmpty())
        s.db_path = UserDataDir();
    return s;
}

// The database is opened lazily and kept for later calls. It is moved into db_ only after
// OpenDatabase returns, so if opening throws, db_ stays empty and the next call tries again
// instead of returning a half-opened database.
xDocDatabase &xCliContext::Database()
{
    if (!db_) {
        auto db = std::make_unique<xDocDatabase>();
        xDbSettings s = Settings();
        db->OpenDatabase(s);
        db_ = std::move(db);
    }
    return *db_;
}

// The function-local static is built once, on the first call, and every call returns the same
// vector. That is why the pointer that RunCli keeps to a found entry stays valid while the command
// runs.
const std::vector<xCliCommand> &CliCommands()
{
    static const std::vector<xCliCommand> commands = [] {
        std::vector<xCliCommand> list;
        AddBuiltinCliCommands(list);
        return list;
    }();
    return commands;
}

void AddDatabaseCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back(
        {u"create-db"_s,
         QString(),
         u"create a new, empty document database (--force replaces one there)"_s,
         [](xCliContext &ctx) {
             const xDbSettings s = ctx.Settings();
             // The real location, including an unmasked connection string, is what gets checked
             // and created; ShownLocation is used only for messages.
             const QString location = s.db_type == DataSourceType::Local ? s.db_path : s.ado_conn_str;
             // Replacing a database loses every document in it: only when asked for.
             if (!ctx.IsSet(u"force"_s)) {
                 const xExistingDatabase there = ExistingDatabaseAt(location, s.db_type);
                 if (there.exists)
                     throw xError(u"%1 already holds a document database (%2 documents, %3 folders); "
                                  u"it is kept. Give --force to replace it."_s.arg(ShownLocation(s))
                                      .arg(there.documents)
                                      .arg(there.folders));
             }
             ::CreateDatabase(location, s.db_type);
             ctx.out << "Created a new document database in " << ShownLocation(s) << '\n';
             return 0;
         },
         {QCommandLineOption(u"force"_s, u"replace the database that is there"_s)},
         0,
         0});
    // The info command takes no arguments and opens the database through ctx.Database(), so a
    // failure to open ends as status 1 in RunCli.
    commands.push_back({u"info"_s,
                        QString(),
                        u"show the database's location, size and totals"_s,
                        [](xCliContext &ctx) {
                            const xDbInfo info = ctx.Database().Information();
                            ctx.out << "Database location: " << info.location << '\n'
                                    << "Database size: " << DatabaseSizeText(info, u"Unknown"_s) << '\n'
                                    << "Total Documents: " << info.documents << '\n'
                                    << "Total Folders: " << info.folders << '\n';
                            return 0;
                        },
                        {},
                        0,
                        0});
}

int RunCli(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    xCliContext ctx(out, err);
    // A usage error always returns 2. When the command is known, the hint becomes "COMMAND
    // --help", pointing at that command's own options.
    auto usage_error = [&](const QString &message, const QString &command = QString()) {
        err << kProgram << ": " << message << "\nTry '" << kProgram << ' '
            << (command.isEmpty() ? QString() : command + u' ') << "--help'.\n";
        err.flush();
        return 2;
    };
    // The connection options are read before and after the command's name.
    auto take_connection = [&](const QCommandLineParser &p) {
        if (p.isSet(u"local"_s)) {
            ctx.local_dir = p.value(u"local"_s);
            ctx.has_local = true;
        }
        if (p.isSet(u"connect"_s)) {
            ctx.conn_str = p.value(u"connect"_s);
            ctx.has_connect = true;
        }
    };

    QCommandLineParser global;
    // From the first positional word on, everything is left unparsed. For example, "--local /tmp/x
    // create-db --force" leaves ["create-db", "--force"], so this parser never rejects a command's
    // own options as unknown.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addOptions(CliConnectionOptions());
    global.addOption(CliHelpOption());
    global.addOption(CliVersionOption());
    if (!global.parse(QStringList{kProgram} + arguments))
        return usage_error(global.errorText());
    take_connection(global);
    const QStringList rest = global.positionalArguments();
    // --help and --version are answered here only when no command follows. "ls --help" is handled
    // by the command's parser instead.
    if (rest.isEmpty()) {
        if (global.isSet(u"help"_s)) {
            PrintHelp(out);
            return 0;
        }
        if (global.isSet(u"version"_s)) {
            out << kProgram << ' ' << QCoreApplication::applicationVersion() << '\n';
            out.flush();
            return 0;
        }
        return usage_error(u"no command given"_s);
    }
    const QString name = rest.first();
    const xCliCommand *found = nullptr;
    // The loop has no break, so if two entries share a name, the last one wins.
    for (const xCliCommand &c : CliCommands())
        if (c.name == name)
            found = &c;
    if (!found)
        return usage_error(u"unknown command %1"_s.arg(name));

    // This parser uses the default mode, so a command's options may also follow its positional
    // arguments.
    QCommandLineParser parser;
    parser.addOptions(found->options);
    parser.addOptions(CliConnectionOptions());
    parser.addOption(CliHelpOption());
    // A parse failure names the command, and the hint points to that command's --help.
    if (!parser.parse(QStringList{kProgram} + HideNegativeNumbers(rest.mid(1))))
        return usage_error(u"%1: %2"_s.arg(name, parser.errorText()), name);
    if (parser.isSet(u"help"_s)) {
        PrintCommandHelp(out, *found);
        return 0;
    }
    take_connection(parser);
    // An option given with an empty value, such as "--local ''", is rejected here rather than
    // falling back to the defaults in Settings.
    if (ctx.has_local && ctx.local_dir.isEmpty())
        return usage_error(u"--local needs a folder"_s);
    if (ctx.has_connect && ctx.conn_str.isEmpty())
        return usage_error(u"--connect needs a connection string"_s);
    if (ctx.has_local && ctx.has_connect)
        return usage_error(u"--local and --connect cannot be used together"_s);
    // Negative numbers are unmarked in the positional arguments before the command sees them.
    // parser is a local of RunCli and outlives the run call below.
    ctx.args = RestoreNegativeNumbers(parser.positionalArguments());
    ctx.parser = &parser;
    const int given = int(ctx.args.size());
    // A max_args of -1 means there is no upper limit. For example, mkdir has 2..2, so three
    // arguments print its usage with status 2 before anything runs.
    if (given < found->min_args || (found->max_args >= 0 && given > found->max_args)) {
        const QString usage = found->usage.isEmpty() ? name : name + u' ' + found->usage;
        return usage_error(u"usage: %1 %2"_s.arg(kProgram, usage), name);
    }
    // On an exception, standard output is flushed first so that partial output appears before the
    // error line, and the status becomes 1.
    try {
        const int status = found->run(ctx);
        out.flush();
        return status;
    } catch (const std::exception &e) {
        out.flush();
        err << kProgram << ": " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return 1;
    }
}
