// folioquell-cli: option parsing, the command table and the database commands.
#include "app/cli/cli.h"

#include "core/shell/errors.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/db/connection.h"
#include "core/db/schema.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

void AddBuiltinCliCommands(std::vector<xCliCommand> &commands)
{
    AddDatabaseCliCommands(commands);
    AddStoreCliCommands(commands);
    AddFolderCliCommands(commands);
}

QString ProgramName()
{
    return u"folioquell-cli"_s;
}

void PrintHelp(QTextStream &out)
{
    out << "Usage: " << ProgramName() << " [--local DIR | --connect \"CONNECTION STRING\"] COMMAND [ARGS]\n"
        << "       " << ProgramName() << " --help | --version\n\n"
        << "Without --local or --connect the database named by the user's settings is used.\n\n"
        << "Commands:\n";
    for (const xCliCommand &c : CliCommands()) {
        const QString head = c.usage.isEmpty() ? c.name : c.name + u' ' + c.usage;
        out << "  " << head.leftJustified(28) << ' ' << c.summary << '\n';
    }
    out.flush();
}

// The location as it may be shown: a connection string's passwords are masked.
QString ShownLocation(const xDbSettings &s)
{
    return s.db_type == 1 ? s.db_path : MaskPasswords(s.ado_conn_str);
}

} // namespace

xDbSettings xCliContext::Settings() const
{
    xDbSettings s;
    if (has_local) {
        s.db_type = 1;
        s.db_path = local_dir;
    } else if (has_connect) {
        s.db_type = 2;
        s.ado_conn_str = conn_str;
    } else {
        xRegValues reg_vals;
        reg_vals.Load();
        s.db_type = reg_vals.AsInteger(u"db_type"_s) == 1 ? 1 : 2;
        s.db_path = reg_vals.AsString(u"db_path"_s);
        s.ado_conn_str = reg_vals.AsString(u"ado_conn_str"_s);
    }
    if (s.db_type == 1 && s.db_path.isEmpty())
        s.db_path = UserDataDir();
    return s;
}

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
    commands.push_back({u"create-db"_s, QString(),
                        u"create a new, empty document database (replaces one there)"_s,
                        [](xCliContext &ctx) {
                            if (!ctx.args.isEmpty())
                                throw xError(u"create-db takes no arguments"_s);
                            const xDbSettings s = ctx.Settings();
                            ::CreateDatabase(s.db_type == 1 ? s.db_path : s.ado_conn_str, s.db_type);
                            ctx.out << "Created a new document database in " << ShownLocation(s) << '\n';
                            return 0;
                        }});
    commands.push_back(
        {u"info"_s, QString(), u"show the database's location, size and totals"_s, [](xCliContext &ctx) {
             if (!ctx.args.isEmpty())
                 throw xError(u"info takes no arguments"_s);
             const xDbInfo info = ctx.Database().Information();
             ctx.out << "Database location: " << info.location << '\n'
                     << "Database size: " << DatabaseSizeText(info, u"Unknown"_s) << '\n'
                     << "Total Documents: " << info.documents << '\n'
                     << "Total Folders: " << info.folders << '\n';
             return 0;
         }});
}

int RunCli(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    xCliContext ctx(out, err);
    QString command;
    auto usage_error = [&](const QString &message) {
        err << ProgramName() << ": " << message << "\nTry '" << ProgramName() << " --help'.\n";
        err.flush();
        return 2;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        auto value = [&](const QString &option, QString *target) {
            if (a.startsWith(option + u'=')) {
                *target = a.mid(option.size() + 1);
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            *target = arguments[++i];
            return true;
        };
        if (a == "--local"_L1 || a.startsWith("--local="_L1)) {
            if (!value(u"--local"_s, &ctx.local_dir) || ctx.local_dir.isEmpty())
                return usage_error(u"--local needs a folder"_s);
            ctx.has_local = true;
        } else if (a == "--connect"_L1 || a.startsWith("--connect="_L1)) {
            if (!value(u"--connect"_s, &ctx.conn_str) || ctx.conn_str.isEmpty())
                return usage_error(u"--connect needs a connection string"_s);
            ctx.has_connect = true;
        } else if (command.isEmpty() && (a == "--help"_L1 || a == "-h"_L1)) {
            PrintHelp(out);
            return 0;
        } else if (command.isEmpty() && (a == "--version"_L1 || a == "-V"_L1)) {
            out << ProgramName() << ' ' << QCoreApplication::applicationVersion() << '\n';
            out.flush();
            return 0;
        } else if (command.isEmpty()) {
            if (a.startsWith(u'-'))
                return usage_error(u"unknown option %1"_s.arg(a));
            command = a;
        } else {
            ctx.args.append(a);
        }
    }
    if (ctx.has_local && ctx.has_connect)
        return usage_error(u"--local and --connect cannot be used together"_s);
    if (command.isEmpty())
        return usage_error(u"no command given"_s);
    const xCliCommand *found = nullptr;
    for (const xCliCommand &c : CliCommands())
        if (c.name == command)
            found = &c;
    if (!found)
        return usage_error(u"unknown command %1"_s.arg(command));
    try {
        const int status = found->run(ctx);
        out.flush();
        return status;
    } catch (const std::exception &e) {
        out.flush();
        err << ProgramName() << ": " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return 1;
    }
}
