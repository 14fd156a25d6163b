// folioquell-cli: a table of commands that share the connection options (--local DIR | --connect STRING)
// and the database they name. Each subsystem adds its commands in AddBuiltinCliCommands (cli.cpp).
#pragma once

#include "core/db/doc_database.h"

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>
#include <vector>

class xCliContext
{
public:
    xCliContext(QTextStream &out, QTextStream &err) : out(out), err(err) {}

    QStringList args; // the command's own arguments
    QTextStream &out;
    QTextStream &err;

    // Connection options given on the command line.
    QString local_dir;
    QString conn_str;
    bool has_local = false;
    bool has_connect = false;

    // Where the database is: the options, else the user's settings as the desktop program reads them
    // (an empty "db_path" meaning the user data folder).
    xDbSettings Settings() const;
    // That database, opened on first use (throws xError).
    xDocDatabase &Database();

private:
    std::unique_ptr<xDocDatabase> db_;
};

struct xCliCommand
{
    QString name;
    QString usage;                         // arguments after the name, for --help
    QString summary;                       // one line for --help
    std::function<int(xCliContext &)> run; // exit status; throw xError for failures
};

// Commands in --help order.
const std::vector<xCliCommand> &CliCommands();

// Runs the command line (without the program name): 0 on success; errors go to err with a non-zero status
// (1 for a failed command, 2 for a command line that cannot be understood).
int RunCli(const QStringList &arguments, QTextStream &out, QTextStream &err);

// The database commands: create-db, info.
void AddDatabaseCliCommands(std::vector<xCliCommand> &commands);
// The document store commands: import, show (cli_store.cpp).
void AddStoreCliCommands(std::vector<xCliCommand> &commands);
// export ID PATH (cli_export.cpp), registered with the store commands.
void AddExportCliCommands(std::vector<xCliCommand> &commands);
// The folder and document entry commands: mkdir, tree, ls, rm-folder, rm-doc, link (cli_folders.cpp).
void AddFolderCliCommands(std::vector<xCliCommand> &commands);
