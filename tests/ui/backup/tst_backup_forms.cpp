// Widget tests of the backup windows Tbup_create and Tbup_rest (location from "backup_path", browsing,
// the listing, the enable rule, double click, Edit1Exit) and of the commands a host runs: a backup, a restore
// with its question (Yes, No), a damaged backup refused, and the open-failure dialog's restore.
#include "core/backup/backup.h"
#include "core/backup/backup_names.h"
#include "core/db/connection.h"
#include "core/db/db_link.h"
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/db_test_util.h"
#include "ui/backup/backup_commands.h"
#include "ui/backup/bup_create_form.h"
#include "ui/backup/bup_rest_form.h"
#include "ui/db/db_crushed_form.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Writes bytes to path, replacing any earlier contents. The default single "x" only makes the file
// exist and be non-empty. A file that cannot be written stops the whole test run through qFatal.
void Touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Counts rows of the folders table over the open link. The tests use it to tell which database is
// live: a backup taken with 1 folder, then 'Later' inserted to make 2, then restored must count 1
// again.
int FolderCount(xDocDatabase &db)
{
    return QueryValue(*db.Link(), u"select count(*) from folders"_s).toInt();
}

// Documents of random bytes (as photos are), enough that a backup takes a while.
void AddContent(xDocDatabase &db, int documents)
{
    // The fixed seed gives the same bytes on every run. Refilling the buffer for each document
    // keeps any two documents from matching.
    QRandomGenerator rng(3);
    // 1 << 20 is 1048576 bytes, one MiB per document. With the 80 documents of progressAndCancel
    // that is about 80 MiB, enough for a "MB of" progress text and for a cancel to arrive while
    // the backup is still working.
    QByteArray content(1 << 20, Qt::Uninitialized);
    // All inserts go into one transaction, committed after the loop, so the documents appear
    // together.
    xDbTransaction tx(*db.Link());
    for (int id = 1; id <= documents; ++id) {
        // size() / 4 is 262144 quint32 words, which covers the whole MiB buffer.
        rng.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        // Each row is an image-class document with compressed set to 0, its content bound as the
        // second parameter.
        db.Link()->Exec(u"insert into doc (name, id, document, compressed) values ('PVX.Image.1', ?, ?, 0)"_s,
                        {id, content});
    }
    tx.Commit();
}

// Watches the progress window of a command while it runs: the texts it shows, and its Cancel pressed once
// its text begins with cancel_at.
struct ProgressWatch
{
    // Each label text the progress window showed, in order, with consecutive repeats folded into
    // one.
    QStringList texts;
    QString cancel_at;
    bool cancelled = false;
    // Polled every 1 ms. A QTimer fires only while this thread's event loop turns, so the command
    // under watch must process events, as a modal progress window does. The timer stops when the
    // watch is destroyed, so each scope block in progressAndCancel watches one command.
    QTimer timer;

    ProgressWatch(QWidget *owner, const QString &cancel_at_stage = {}) : cancel_at(cancel_at_stage)
    {
        timer.setInterval(1);
        // The timer is the connection's context object, so the lambda cannot run after the watch
        // and its timer are gone.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, owner] {
            // The window is found by its object name among all descendants of owner. Ticks where
            // it is missing or hidden record nothing.
            auto *progress = owner->findChild<QProgressDialog *>(u"bup_progr"_s);
            if (!progress || !progress->isVisible())
                return;
            if (texts.isEmpty() || texts.last() != progress->labelText())
                texts.append(progress->labelText());
            // An empty cancel_at never cancels, and the cancelled flag limits cancelling to one
            // click even if the label keeps the same text.
            if (!cancel_at.isEmpty() && !cancelled && progress->labelText().startsWith(cancel_at)) {
                cancelled = true;
                // Presses the first push button found in the progress window, which the test takes
                // as its Cancel.
                progress->findChild<QPushButton *>()->click();
            }
        });
        timer.start();
    }
};

} // namespace

class tst_backup_forms : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    // Recreated in init for every test over the same PVX.conf in scratch_, so each test sets the
    // values it relies on, such as backup_path.
    std::unique_ptr<xRegValues> reg_vals_;

    // A host over a new local database in its own folder, the backups going to `backups`.
    struct Host
    {
        xRegValues &reg_vals;
        QString db_dir;
        xDocDatabase db;
        Tbup_create bup_create;
        Tbup_rest bup_rest;
        QWidget window;
        QStringList log;
        // Cleared by a close or reopen hook that runs on a thread other than the application's.
        // backupAndRestoreCommands requires it to stay true.
        bool hooks_on_gui_thread = true;

        // The settings are written before OpenDatabase because opening reads the source type and
        // db_path from reg_vals.
        Host(xRegValues &r, const QString &dir, const QString &backups) : reg_vals(r), db_dir(dir)
        {
            CreateDatabase(dir, DataSourceType::Local);
            WriteDataSourceType(reg_vals, DataSourceType::Local);
            reg_vals.Set(u"db_path"_s, dir);
            reg_vals.Set(u"backup_path"_s, backups);
            db.OpenDatabase(reg_vals);
        }
        // The returned host holds pointers to this Host's members and lambdas that capture this,
        // so the Host must outlive every use of it.
        xBackupHost host()
        {
            auto on_gui = [this] {
                if (QThread::currentThread() != qApp->thread())
                    hooks_on_gui_thread = false;
            };
            xBackupHost h;
            h.window = &window;
            h.reg_vals = &reg_vals;
            h.bup_create = &bup_create;
            h.bup_rest = &bup_rest;
            // Each hook appends to log, and the tests compare log to check which hooks ran and in
            // what order, e.g. forget, close, reopen.
            h.close_database = [this, on_gui] {
                on_gui();
                log.append(u"close"_s);
                db.CloseDatabase();
            };
            h.reopen_database = [this, on_gui] {
                on_gui();
                log.append(u"reopen"_s);
                db.OpenDatabase(reg_vals);
            };
            h.forget_password = [this] { log.append(u"forget"_s); };
            return h;
        }
    };

    // The static counter runs across all tests, giving f1, f2, and so on, so every call yields a
    // fresh empty folder under scratch_.
    QString NewFolder()
    {
        static int n = 0;
        const QString path = scratch_.filePath(u"f%1"_s.arg(++n));
        QDir().mkpath(path);
        return path;
    }

    // Answers the restore dialog: activation, then the row of the file name selected, then OK.
    static void QueueChoice(const QString &file_name)
    {
        // The queued handler runs in place of the restore dialog's modal run. FormActivate fills
        // the list as showing the window would. The result is Rejected if the name is not listed
        // or if selecting its row leaves Restore disabled.
        MsgBox::QueueDialog([file_name](QDialog *d) {
            auto *dialog = static_cast<Tbup_rest *>(d);
            dialog->FormActivate();
            const int row = int(dialog->backup_names.indexOf(file_name));
            if (row < 0)
                return int(QDialog::Rejected);
            dialog->ListView1->selectRow(row);
            return dialog->Button1->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode makes QStandardPaths resolve to test locations rather than the user's own
        // folders.
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        QVERIFY(scratch_.isValid());
    }
    void init()
    {
        // Drops any queued answers left over from an earlier test and keeps message boxes from
        // waiting for a user.
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
        reg_vals_ = std::make_unique<xRegValues>(scratch_.filePath(u"PVX.conf"_s));
        reg_vals_->Load();
    }

    void createWindow();
    void restoreWindowListing();
    void restoreWindowSelectionAndDoubleClick();
    void restoreWindowLocation();
    void backupAndRestoreCommands();
    void restoreAnsweredNo();
    void damagedBackupRefused();
    void crushedDialogRestores();
    void progressAndCancel();
};

void tst_backup_forms::createWindow()
{
    reg_vals_->Set(u"backup_path"_s, u"/srv/backups"_s);
    Tbup_create dialog;
    QCOMPARE(dialog.objectName(), u"bup_create"_s);
    QCOMPARE(dialog.windowTitle(), u"Create Backup"_s);
    QCOMPARE(dialog.Label1->text(), u"Backup Location:"_s);
    QCOMPARE(dialog.Button1->text(), u"Ok"_s);
    QVERIFY(dialog.Button1->isDefault());
    QCOMPARE(dialog.Button2->text(), u"Cancel"_s);
    QCOMPARE(dialog.findChild<QToolButton *>(u"BitBtn1"_s), dialog.BitBtn1);

    // The location box is filled from backup_path when the window is shown, not when it is
    // constructed.
    dialog.SetSettings(reg_vals_.get());
    dialog.show();
    QCOMPARE(dialog.Edit1->text(), u"/srv/backups"_s);
    // A location typed or picked is used for this backup only.
    dialog.Edit1->setText(u"/tmp/other"_s);
    // The next folder browse returns this name. The later empty list acts as a cancelled browser,
    // which keeps the earlier location.
    MsgBox::QueueFileNames({u"/media/stick"_s});
    dialog.BitBtn1->click();
    QCOMPARE(dialog.Location(), u"/media/stick"_s);
    MsgBox::QueueFileNames({});
    dialog.BitBtn1->click(); // the browser cancelled
    QCOMPARE(dialog.Location(), u"/media/stick"_s);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Neither the typed nor the browsed location reached the setting.
    QCOMPARE(reg_vals_->AsString(u"backup_path"_s), u"/srv/backups"_s);
    dialog.show(); // activated again: the setting again
    QCOMPARE(dialog.Edit1->text(), u"/srv/backups"_s);
}

void tst_backup_forms::restoreWindowListing()
{
    const QString folder = NewFolder();
    // Two cabinet names and a text file. The expected listing below leaves notes.txt out.
    Touch(QDir(folder).filePath(u"pvx_db20050131140509.cab"_s));
    Touch(QDir(folder).filePath(u"pvx_db_old.cab"_s));
    Touch(QDir(folder).filePath(u"notes.txt"_s));
    reg_vals_->Set(u"backup_path"_s, folder);

    Tbup_rest dialog;
    QCOMPARE(dialog.objectName(), u"bup_rest"_s);
    QCOMPARE(dialog.windowTitle(), u"Restore Database from Backup"_s);
    QCOMPARE(dialog.Label2->text(), u"Available backups:"_s);
    QCOMPARE(dialog.ListView1->horizontalHeaderItem(0)->text(), u"Backup Date"_s);
    QCOMPARE(dialog.ListView1->horizontalHeaderItem(1)->text(), u"BackupTime"_s);
    QCOMPARE(dialog.ListView1->columnWidth(0), 100);
    QCOMPARE(dialog.Button1->text(), u"Restore"_s);
    QVERIFY(dialog.Button1->isDefault());
    dialog.SetSettings(reg_vals_.get());
    dialog.show();

    QCOMPARE(dialog.Edit1->text(), folder);
    QCOMPARE(dialog.backup_names, (QStringList{u"pvx_db20050131140509.cab"_s, u"pvx_db_old.cab"_s}));
    QCOMPARE(dialog.ListView1->rowCount(), 2);
    const QLocale locale;
    // The digits 20050131140509 give 2005-01-31 14:05:09, and the date column shows that date in
    // the locale's short format.
    QCOMPARE(dialog.ListView1->item(0, 0)->text(), locale.toString(QDate(2005, 1, 31), QLocale::ShortFormat));
    // The user's long time format, without a time zone (the name holds a plain local time).
    const QString time = dialog.ListView1->item(0, 1)->text();
    // Only ":05:09" is checked because the hour's form depends on the locale's time format, e.g.
    // 14 or 2 PM.
    QVERIFY2(time.contains(u":05:09"_s) && !time.contains(u"UTC"_s) && time == time.trimmed(),
             qPrintable(time));
    // A name without a valid date is listed by its file name with an empty time.
    QCOMPARE(dialog.ListView1->item(1, 0)->text(), u"pvx_db_old.cab"_s);
    QCOMPARE(dialog.ListView1->item(1, 1)->text(), QString());
    QVERIFY(!dialog.Button1->isEnabled());

    // An empty folder: no rows, "Restore" stays disabled.
    MsgBox::QueueFileNames({NewFolder()});
    // Browsing to another folder replaces the whole listing.
    dialog.BitBtn1->click();
    QCOMPARE(dialog.ListView1->rowCount(), 0);
    QVERIFY(dialog.backup_names.isEmpty());
    QVERIFY(!dialog.Button1->isEnabled());
}

void tst_backup_forms::restoreWindowSelectionAndDoubleClick()
{
    const QString folder = NewFolder();
    Touch(QDir(folder).filePath(u"pvx_db20050131140509.cab"_s));
    Touch(QDir(folder).filePath(u"pvx_db20060101000000.cab"_s));
    // With the trailing slash, the expected ChosenPath below still has a single separator before
    // the file name.
    reg_vals_->Set(u"backup_path"_s, folder + u'/');
    Tbup_rest dialog;
    dialog.SetSettings(reg_vals_.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Double click on the list's empty part does nothing.
    QWidget *viewport = dialog.ListView1->viewport();
    // A point 5 pixels above the bottom of the viewport, below the two rows.
    const QPoint below(10, viewport->height() - 5);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Button1->isEnabled());

    // Row 1 is the 2006 cabinet. chosen_backup and the Restore button both follow the selection.
    dialog.ListView1->selectRow(1);
    QVERIFY(dialog.Button1->isEnabled());
    QCOMPARE(dialog.chosen_backup, u"pvx_db20060101000000.cab"_s);
    QCOMPARE(dialog.ChosenPath(), QDir(folder).filePath(u"pvx_db20060101000000.cab"_s));
    dialog.ListView1->clearSelection();
    QVERIFY(!dialog.Button1->isEnabled());

    // Double click on a row chooses it and closes with OK.
    const QRect cell = dialog.ListView1->visualRect(dialog.ListView1->model()->index(0, 0));
    // The single click selects the row first, then the double click accepts the dialog with that
    // row chosen.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.chosen_backup, u"pvx_db20050131140509.cab"_s);
}

void tst_backup_forms::restoreWindowLocation()
{
    const QString first = NewFolder();
    const QString second = NewFolder();
    Touch(QDir(second).filePath(u"pvx_db20050131140509.cab"_s));
    reg_vals_->Set(u"backup_path"_s, first);
    Tbup_rest dialog;
    dialog.SetSettings(reg_vals_.get());
    dialog.show();
    QCOMPARE(dialog.ListView1->rowCount(), 0);

    // Leaving the location writes it to the setting; the list is not refreshed.
    dialog.Edit1->setText(second);
    // Emitted directly, standing in for the user leaving the field.
    emit dialog.Edit1->editingFinished();
    QCOMPARE(reg_vals_->AsString(u"backup_path"_s), second);
    QCOMPARE(dialog.ListView1->rowCount(), 0);

    // Browsing lists the picked folder and remembers it.
    reg_vals_->Set(u"backup_path"_s, first);
    MsgBox::QueueFileNames({second});
    dialog.BitBtn1->click();
    QCOMPARE(dialog.Edit1->text(), second);
    QCOMPARE(dialog.ListView1->rowCount(), 1);
    QCOMPARE(reg_vals_->AsString(u"backup_path"_s), second);

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void tst_backup_forms::backupAndRestoreCommands()
{
    const QString backups = NewFolder();
    Host h(*reg_vals_, NewFolder(), backups);
    h.db.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Kept', 1, 0)"_s);

    // Each RunCreateBackup needs one queued answer for its window.
    MsgBox::QueueDialog([](QDialog *d) {
        static_cast<Tbup_create *>(d)->FormActivate();
        return int(QDialog::Accepted);
    });
    const QString cabinet = RunCreateBackup(h.host());
    // An empty path means the backup failed. The failure message shows the last recorded message
    // box, if there is one.
    QVERIFY2(!cabinet.isEmpty(),
             MsgBox::Recorded().isEmpty() ? "" : qPrintable(MsgBox::Recorded().last().text));
    QCOMPARE(QFileInfo(cabinet).dir().absolutePath(), QDir(backups).absolutePath());
    QVERIFY(h.db.IsOpen());
    QVERIFY(!h.window.findChild<QProgressDialog *>(u"bup_progr"_s));
    // A backup runs with the database left open, so no hook is called.
    QVERIFY(h.log.isEmpty()); // nothing closed for a backup

    h.db.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Later', 2, 0)"_s);
    QCOMPARE(FolderCount(h.db), 2);

    QueueChoice(QFileInfo(cabinet).fileName());
    MsgBox::QueueAnswer(QMessageBox::Yes);
    QVERIFY(RunRestoreBackup(h.host()));
    const MsgBox::Record question = MsgBox::Recorded().last();
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.caption, u"Warning"_s);
    QCOMPARE(question.text,
             u"Restoring database from the backup will overwrite currently opened database. Proceed?"_s);
    // The password is forgotten first, then the database is closed, replaced and opened again.
    QCOMPARE(h.log, (QStringList{u"forget"_s, u"close"_s, u"reopen"_s}));
    QVERIFY(h.hooks_on_gui_thread);
    QVERIFY(h.db.IsOpen());
    QCOMPARE(FolderCount(h.db), 1);
}

void tst_backup_forms::restoreAnsweredNo()
{
    const QString backups = NewFolder();
    Host h(*reg_vals_, NewFolder(), backups);
    // The cabinet is made directly by CreateBackup, without the backup window.
    const QString cabinet = CreateBackup(xDbSettings{DataSourceType::Local, h.db_dir, {}}, backups).path;
    h.db.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Later', 2, 0)"_s);

    QueueChoice(QFileInfo(cabinet).fileName());
    MsgBox::QueueAnswer(QMessageBox::No);
    // Answering No returns false after the forget hook has already run, so forgetting happens once
    // a backup is chosen, before the question.
    QVERIFY(!RunRestoreBackup(h.host()));
    // Only the folder password is forgotten.
    QCOMPARE(h.log, QStringList{u"forget"_s});
    QCOMPARE(FolderCount(h.db), 1);

    // Cancelling the window forgets nothing.
    h.log.clear();
    // Rejecting the restore window happens before any hook runs.
    MsgBox::QueueDialog([](QDialog *) { return int(QDialog::Rejected); });
    QVERIFY(!RunRestoreBackup(h.host()));
    QVERIFY(h.log.isEmpty());
}

void tst_backup_forms::damagedBackupRefused()
{
    const QString backups = NewFolder();
    Host h(*reg_vals_, NewFolder(), backups);
    // The name fits the backup pattern but the contents are not a cabinet.
    Touch(QDir(backups).filePath(u"pvx_db20200101000000.cab"_s), "not a cabinet at all");
    QueueChoice(u"pvx_db20200101000000.cab"_s);
    MsgBox::QueueAnswer(QMessageBox::Yes);
    QVERIFY(!RunRestoreBackup(h.host()));
    const MsgBox::Record error = MsgBox::Recorded().last();
    QCOMPARE(error.icon, QMessageBox::Critical);
    QVERIFY2(error.text.contains(u"not a cabinet file"_s), qPrintable(error.text));
    QCOMPARE(h.log, QStringList{u"forget"_s});
    QVERIFY(h.db.IsOpen());
    // The new database had no folders, and the refused restore leaves it untouched.
    QCOMPARE(FolderCount(h.db), 0);
}

void tst_backup_forms::crushedDialogRestores()
{
    const QString backups = NewFolder();
    Host h(*reg_vals_, NewFolder(), backups);
    h.db.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Saved', 1, 0)"_s);
    const QString cabinet = CreateBackup(xDbSettings{DataSourceType::Local, h.db_dir, {}}, backups).path;

    // The database file is destroyed; opening fails as at start-up.
    h.db.CloseDatabase();
    // 4096 bytes of 'z' replace the database file, so OpenDatabase throws an xError whose message
    // goes to the dialog.
    Touch(QDir(h.db_dir).filePath(u"pvx.sqlite"_s), QByteArray(4096, 'z'));
    QString message;
    try {
        h.db.OpenDatabase(*reg_vals_);
    } catch (const xError &e) {
        message = e.message();
    }
    QVERIFY(!message.isEmpty());

    Tdb_crushed dialog;
    dialog.SetMessage(message);
    const xBackupHost host = h.host();
    // The lambda keeps a reference to host, a local that lives until the end of this test, past
    // the dialog's use.
    dialog.on_restore = [&host] { return RunRestoreBackup(host); };
    dialog.show();
    auto *restore = dialog.findChild<QPushButton *>(u"Button3"_s);

    // Cancelled: the dialog stays.
    MsgBox::QueueDialog([](QDialog *) { return int(QDialog::Rejected); });
    // A rejected restore window makes on_restore report failure, and the dialog stays open.
    restore->click();
    QVERIFY(dialog.isVisible());

    QueueChoice(QFileInfo(cabinet).fileName());
    MsgBox::QueueAnswer(QMessageBox::Yes);
    // A restore that succeeds closes the open-failure dialog with Accepted.
    restore->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(h.db.IsOpen());
    QCOMPARE(FolderCount(h.db), 1);
}

void tst_backup_forms::progressAndCancel()
{
    const QString backups = NewFolder();
    Host h(*reg_vals_, NewFolder(), backups);
    h.db.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Kept', 1, 0)"_s);
    // 80 documents of 1 MiB each make the backup take long enough to be watched.
    AddContent(h.db, 80);
    auto accept = [] {
        MsgBox::QueueDialog([](QDialog *d) {
            static_cast<Tbup_create *>(d)->FormActivate();
            return int(QDialog::Accepted);
        });
    };

    // The window shows what is being done and the bytes of it done.
    accept();
    QString cabinet;
    {
        ProgressWatch watch(&h.window);
        cabinet = RunCreateBackup(h.host());
        QVERIFY(!cabinet.isEmpty());
        // filter matches by substring, so every text of the writing stage is kept.
        const QStringList writing = watch.texts.filter(u"Writing the backup...\n"_s);
        QVERIFY2(!writing.isEmpty(), qPrintable(watch.texts.join(u" | "_s)));
        QVERIFY2(writing.last().contains(u" MB of "_s), qPrintable(writing.last()));
        QVERIFY2(!watch.texts.filter(u"Checking the backup"_s).isEmpty(),
                 qPrintable(watch.texts.join(u" | "_s)));
    }

    // Cancel as soon as the window shows: no cabinet, no hidden part left, the database open.
    const QStringList before =
        QDir(backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Backup names carry the time to the second, so waiting more than a second keeps the new name
    // from matching the one just made.
    QTest::qWait(1100); // a backup of another second
    accept();
    {
        ProgressWatch watch(&h.window, u"Copying the database"_s);
        QVERIFY(RunCreateBackup(h.host()).isEmpty());
        QVERIFY(watch.cancelled);
    }
    // The cancel notice is the last message box recorded.
    QCOMPARE(MsgBox::Recorded().last().text, u"The backup was cancelled; nothing was written."_s);
    QCOMPARE(QDir(backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QVERIFY(h.db.IsOpen());

    // Cancel as soon as the restore's window shows: the database stays as it is.
    h.db.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Later', 2, 0)"_s);
    QueueChoice(QFileInfo(cabinet).fileName());
    MsgBox::QueueAnswer(QMessageBox::Yes);
    {
        ProgressWatch watch(&h.window, u"Reading the backup"_s);
        QVERIFY(!RunRestoreBackup(h.host()));
        QVERIFY(watch.cancelled);
    }
    QCOMPARE(MsgBox::Recorded().last().text,
             u"The restore was cancelled; the database was left as it was."_s);
    QVERIFY(h.db.IsOpen());
    QCOMPARE(FolderCount(h.db), 2);
    // Only the database file and any files named pvx.sqlite-* remain, with nothing left from the
    // cancelled restore.
    QCOMPARE(QDir(h.db_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"pvx.sqlite"_s} + QDir(h.db_dir).entryList({u"pvx.sqlite-*"_s}, QDir::Files));
}

// Creates the application object, which the widgets, timers and dialogs of these tests need.
QTEST_MAIN(tst_backup_forms)
#include "tst_backup_forms.moc"
