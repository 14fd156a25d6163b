// folioquell-cli: a table of commands that share the connection options (--local DIR | --connect STRING)
// and the database they name. Each command declares its own options; one QCommandLineParser per command
// reads them, so every command's --help lists exactly its options.
#pragma once

#include "core/db/doc_database.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class xCliContext
{
public:
    xCliContext(QTextStream &out, QTextStream &err) : out(out), err(err) {}

    QStringList args; // the command's positional arguments
    QTextStream &out;
    QTextStream &err;

    // Connection options given on the command line.
    QString local_dir;
    QString conn_str;
    bool has_local = false;
    bool has_connect = false;

    // The command's own options, as its parser read them.
    bool IsSet(const QString &option) const;
    QString Value(const QString &option) const;
    QStringList Values(const QString &option) const;
    // An option's value as a number; throws xError naming the option when it is not one.
    int IntValue(const QString &option) const;

    // Where the database is: the options, else the user's settings as the desktop program reads them
    // (an empty "db_path" meaning the user data folder).
    xDbSettings Settings() const;
    // That database, opened on first use (throws xError).
    xDocDatabase &Database();

    const QCommandLineParser *parser = nullptr;

private:
    std::unique_ptr<xDocDatabase> db_;
};

struct xCliCommand
{
    QString name;
    QString usage;                         // positional arguments, for --help ("ID PATH", "FILE...")
    QString summary;                       // one line for --help
    std::function<int(xCliContext &)> run; // exit status; throw xError for failures
    QList<QCommandLineOption> options;     // the command's own options
    int min_args = 0;                      // positional arguments accepted: at least min_args ...
    int max_args = -1;                     // ... and at most max_args (-1: any number)
};

// Commands in --help order.
const std::vector<xCliCommand> &CliCommands();

// The options every command accepts: --local DIR and --connect STRING.
QList<QCommandLineOption> CliConnectionOptions();
// -h, --help (after a command too) and -V, --version (before any command).
QCommandLineOption CliHelpOption();
QCommandLineOption CliVersionOption();
// How an option is written in the help: "--folder ID", "-h, --help".
QString CliOptionSyntax(const QCommandLineOption &option);

// Runs the command line (without the program name): 0 on success; errors go to err with a non-zero status
// (1 for a failed command, 2 for a command line that cannot be understood).
int RunCli(const QStringList &arguments, QTextStream &out, QTextStream &err);

// A number given on the command line; throws xError naming what it is when the text is not one.
int CliNumber(const QString &text, const QString &what);
// Commands on several documents: every identifier is read first (one that is not a number stops the
// command before anything is done), then step runs for each in turn; a step that fails is reported as
// "ID: message" and the others go on. 0 when all succeeded, else 1.
int CliForEachId(xCliContext &ctx, const QStringList &args, const QString &what,
                 const std::function<void(int id)> &step);

// The database commands: create-db, info (cli.cpp).
void AddDatabaseCliCommands(std::vector<xCliCommand> &commands);
// The document store commands: import, show (store.cpp), and export (export.cpp).
void AddStoreCliCommands(std::vector<xCliCommand> &commands);
void AddExportCliCommands(std::vector<xCliCommand> &commands);
// The backup commands: backup, backups, restore (backup.cpp).
void AddBackupCliCommands(std::vector<xCliCommand> &commands);
// The folder and document entry commands: mkdir, tree, ls, rm-folder, rm-doc, link (folders.cpp).
void AddFolderCliCommands(std::vector<xCliCommand> &commands);
// The scanning commands: devices, scan (scan.cpp).
void AddScanCliCommands(std::vector<xCliCommand> &commands);
// The search commands: search, reindex (search.cpp).
void AddSearchCliCommands(std::vector<xCliCommand> &commands);

// The last step of the commands that store documents (import, scan, restore, migrate): the text of the given
// documents (all documents without ids) that is missing or stale is extracted on every core before the
// command ends, with a progress line on a terminal, so that the next search finds it at once. The pages of
// scanned PDFs are recognised when the command runs text recognition. A failure of the extraction itself
// is a warning: the documents are stored, and the next search extracts their text.
void ExtractStoredTexts(xCliContext &ctx, xDbLink &link, const std::optional<QList<int>> &ids);
