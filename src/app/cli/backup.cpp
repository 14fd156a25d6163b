// folioquell-cli backup, backups, restore and migrate: a backup cabinet of the database into a folder, the
// backups of a folder, the verified restore of one, and the conversion of the Windows program's database
// (both asked on a terminal unless --yes).
#include "app/cli/cli.h"

#include "core/backup/backup.h"
#include "core/backup/backup_job.h"
#include "core/backup/backup_names.h"
#include "core/db/connection.h"
#include "core/db/schema.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Progress on the terminal only: a script reading stderr gets the messages and nothing else.
xJobControl TerminalProgress(QTextStream &err)
{
    // When stderr is not a terminal, the job control is made without a callback, so a script
    // reading stderr gets no carriage-return progress lines mixed into its messages.
    if (!::isatty(STDERR_FILENO))
        return xJobControl();
    // The callback holds err by reference, so the stream must outlive the job; each caller passes
    // ctx.err, which lives as long as the context.
    return xJobControl([&err](const xJobProgress &p) {
        const QString figures = ProgressFigures(p);
        // The leading '\r' returns to the start of the line so each report overwrites the last;
        // permille / 10 gives whole percent, e.g. 537 shows as 53%.
        err << '\r' << p.stage << "... " << p.permille / 10 << '%';
        if (!figures.isEmpty())
            err << " (" << figures << ')';
        // Erases the rest of the line, so a report shorter than the previous one leaves no old
        // characters behind.
        err << "\x1b[K";
        err.flush();
    });
}

void EndProgress(QTextStream &err)
{
    // Checks the same terminal test as TerminalProgress, so the line is cleared only where a
    // progress line could have been drawn.
    if (::isatty(STDERR_FILENO)) {
        err << "\r\x1b[K";
        err.flush();
    }
}

QString Shown(const xDbSettings &s)
{
    // A local database is shown by its path with native separators; any other is shown by its
    // connection string with passwords masked, so nothing secret reaches the output.
    return s.db_type == DataSourceType::Local ? QDir::toNativeSeparators(s.db_path)
                                              : MaskPasswords(s.ado_conn_str);
}

int RunBackup(xCliContext &ctx)
{
    xJobControl job = TerminalProgress(ctx.err);
    xBackupResult result;
    // The catch clears the progress line before rethrowing, so the error message does not land
    // after a half-written progress line; the normal path clears it too.
    try {
        result = CreateBackup(ctx.Settings(), ctx.args[0], &job);
    } catch (...) {
        EndProgress(ctx.err);
        throw;
    }
    EndProgress(ctx.err);
    ctx.out << QDir::toNativeSeparators(QFileInfo(result.path).absoluteFilePath()) << '\n';
    return 0;
}

int RunBackups(xCliContext &ctx)
{
    const QString folder = ctx.args[0];
    // A missing path and a path naming a file both end here with an error.
    if (!QFileInfo(folder).isDir())
        throw xError(u"There is no folder \"%1\""_s.arg(QDir::toNativeSeparators(folder)));
    // Tab-separated: a name without a valid date and time has empty date and time fields.
    for (const xBackupEntry &e : ListBackupFiles(folder)) {
        // An entry whose time is invalid still prints a row, with empty date and time fields, so
        // every row keeps four tab-separated columns.
        const QString date = e.when.isValid() ? e.when.toString(u"yyyy-MM-dd"_s) : QString();
        const QString time = e.when.isValid() ? e.when.toString(u"HH:mm:ss"_s) : QString();
        ctx.out << date << '\t' << time << '\t' << e.file_name << '\t' << e.size << '\n';
    }
    return 0;
}

// The question of the window, on the terminal; anything but yes is no.
bool Confirmed(xCliContext &ctx, const QString &question = LangString(1032),
               const QString &what = u"Restoring"_s)
{
    // --yes answers for the user and skips the question entirely.
    if (ctx.IsSet(u"yes"_s))
        return true;
    // With no terminal on stdin and no --yes, the command fails instead of assuming an answer, so
    // an unattended run never replaces the database unasked.
    if (!::isatty(STDIN_FILENO))
        throw xError(what + u" replaces the database; confirm with --yes when no terminal can ask."_s);
    ctx.err << question << " [y/N] ";
    ctx.err.flush();
    QFile in;
    // If stdin cannot be opened, the answer counts as no.
    if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The answer is trimmed and lowercased, so "Y" or " Yes " confirm; an empty line or end of
    // input is no.
    const QString answer = QString::fromLocal8Bit(in.readLine()).trimmed().toLower();
    return answer == "y"_L1 || answer == "yes"_L1;
}

// The restored or converted database must open as the program opens it.
xRestoreHooks ReopenCheck(const xDbSettings &target)
{
    xRestoreHooks hooks;
    // The hook captures the target settings by value and opens a fresh xDocDatabase on a copy of
    // them, checking the result opens the way the program opens it.
    hooks.reopen_database = [target] {
        xDbSettings s = target;
        xDocDatabase db;
        db.OpenDatabase(s);
    };
    return hooks;
}

int RunRestore(xCliContext &ctx)
{
    const QString cabinet = ctx.args[0];
    const xDbSettings target = ctx.Settings();
    // The question comes before any progress is drawn or work started; declining prints a message
    // and exits with 1.
    if (!Confirmed(ctx)) {
        ctx.out << "Nothing was restored.\n";
        return 1;
    }
    xJobControl job = TerminalProgress(ctx.err);
    xBackupManifest m;
    xConversionReport converted;
    try {
        m = RestoreBackup(cabinet, target, ReopenCheck(target), &job, &converted);
    } catch (...) {
        EndProgress(ctx.err);
        throw;
    }
    EndProgress(ctx.err);
    ctx.out << "Restored " << QDir::toNativeSeparators(cabinet) << " (" << m.documents << " documents, "
            << m.folders << " folders) into " << Shown(target) << '\n';
    // A non-empty table list in the report means the cabinet came from the Windows program and was
    // converted during the restore.
    if (!converted.tables.isEmpty())
        ctx.out << "It was a backup of the Windows program, converted:\n" << converted.Summary() << '\n';
    ctx.out.flush();
    // The texts the backup did not hold (or that an older extraction made) are extracted now.
    ExtractStoredTexts(ctx, *ctx.Database().Link(), std::nullopt);
    return 0;
}

int RunMigrate(xCliContext &ctx)
{
    const QString dir = ctx.args[0];
    const xDbSettings target = ctx.Settings();
    // The location tested is the path for a local database and the connection string otherwise.
    const QString location = target.db_type == DataSourceType::Local ? target.db_path : target.ado_conn_str;
    const xExistingDatabase found = ExistingDatabaseAt(location, target.db_type);
    // The user is asked only when the target already holds documents or folders; an absent or
    // empty database is converted without a question.
    if (found.exists && found.documents + found.folders > 0) {
        const QString question =
            u"%1 already holds a document database with %2 document(s) in %3 folder(s); the conversion "
            u"replaces it. Proceed?"_s.arg(Shown(target))
                .arg(found.documents)
                .arg(found.folders);
        if (!Confirmed(ctx, question, u"Converting"_s)) {
            ctx.out << "Nothing was converted.\n";
            return 1;
        }
    }
    xJobControl job = TerminalProgress(ctx.err);
    xConversionReport report;
    try {
        report = MigrateWindowsDatabase(dir, target, ReopenCheck(target), &job);
    } catch (...) {
        EndProgress(ctx.err);
        throw;
    }
    EndProgress(ctx.err);
    ctx.out << "Converted the database of the Windows program in " << QDir::toNativeSeparators(dir)
            << " into " << Shown(target) << ":\n"
            << report.Summary() << '\n';
    ctx.out.flush();
    ExtractStoredTexts(ctx, *ctx.Database().Link(), std::nullopt);
    return 0;
}

} // namespace

void AddBackupCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back({u"backup"_s,
                        u"DIR"_s,
                        u"write a backup of the database into the folder DIR and print the backup's path"_s,
                        RunBackup,
                        {},
                        1,
                        1});
    commands.push_back({u"backups"_s,
                        u"DIR"_s,
                        u"list the backups in the folder DIR: date, time, file (the first cabinet of a set) "
                        u"and size (of all "
                        u"its cabinets), tab-separated"_s,
                        RunBackups,
                        {},
                        1,
                        1});
    // Restore and migrate register the "yes" option that Confirmed reads through IsSet; backup and
    // backups register none, since they never ask.
    commands.push_back({u"restore"_s,
                        u"FILE"_s,
                        u"replace the database by the backup FILE, after checking it (asks unless --yes)"_s,
                        RunRestore,
                        {QCommandLineOption(u"yes"_s, u"do not ask: restore at once"_s)},
                        1,
                        1});
    commands.push_back(
        {u"migrate"_s,
         u"DIR"_s,
         u"convert the database of the Windows program in the folder DIR (its dBASE tables, only "
         u"read) into the database, replacing what it holds (asks unless --yes)"_s,
         RunMigrate,
         {QCommandLineOption(u"yes"_s, u"do not ask: convert at once"_s)},
         1,
         1});
}
