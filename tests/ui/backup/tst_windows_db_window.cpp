// The database of the Windows program in the real main window: a folder of its dBASE tables opened through
// Database > Open is converted after the question (No leaves everything as it was), the open-failure
// dialog converts the folder it could not open, and a backup cabinet of the Windows program restored
// through Restore Backup shows its folders, documents and notes.
#include "core/db/doc_refs_ops.h"
#include "core/migrate/windows_db.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/db_test_util.h"
#include "support/main_window_fixture.h"
#include "support/windows_db_fixture.h"
#include "ui/backup/bup_rest_form.h"
#include "ui/db/db_types_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Collects the text of every tree node that has a parent, so top-level nodes are left out, and
// sorts it so the comparison does not depend on tree order.
QStringList FolderNames(const Tmain_form &f)
{
    QStringList names;
    for (QTreeWidgetItemIterator it(f.folders().TreeView1); *it; ++it)
        if ((*it)->parent())
            names.append((*it)->text(0));
    names.sort();
    return names;
}

// The names are sorted the same way as FolderNames, so QCOMPARE checks that the two hold the same
// names, not that they are in the same order.
QStringList ExpectedFolders()
{
    QStringList names{u"Letters"_s, u"Scans"_s,
                      u"\u041f\u0438\u0441\u044c\u043c\u0430 \u0438 \u0441\u0447\u0435\u0442\u0430"_s};
    names.sort();
    return names;
}

// True when any message box recorded since the last ClearHooks contains part; the tests use it to
// check which questions and reports a command showed.
bool RecordedText(const QString &part)
{
    for (const MsgBox::Record &r : MsgBox::Recorded())
        if (r.text.contains(part))
            return true;
    return false;
}

} // namespace

class tst_windows_db_window : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    // Gives each WindowsFolder call its own directory, so tests in one run never share a folder:
    // the first call makes windows1, the second windows2.
    int made_ = 0;

    // A folder holding the Windows program's tables.
    QString WindowsFolder()
    {
        const QString dir = scratch_.filePath(u"windows%1"_s.arg(++made_));
        // A sibling directory, dir plus "-files", is created and passed to
        // WindowsDatabaseContents, so the tables written into dir are built around that path.
        const QString files = dir + u"-files"_s;
        QDir().mkpath(dir);
        QDir().mkpath(files);
        fq_test::WriteWindowsDatabase(dir, fq_test::WindowsDatabaseContents(files), 7);
        return dir;
    }

    // Database > Open with the local folder dir.
    static void OpenFolder(Tmain_form &form, const QString &dir)
    {
        // The dialog answer is queued before the action is triggered, so the modal Tdb_types that
        // Location1 shows is filled at once: first radio button, the folder typed in, then
        // Accepted.
        MsgBox::QueueDialog([dir](QDialog *d) {
            auto *t = static_cast<Tdb_types *>(d);
            t->RadioButton1->setChecked(true);
            t->Edit1->setText(dir);
            return int(QDialog::Accepted);
        });
        form.actions().Location1->trigger();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        MsgBox::SetUnattended(true);
    }
    // Each test starts with no queued dialogs, answers or records left over from the previous one,
    // and in unattended mode.
    void init() { MsgBox::ClearHooks(), MsgBox::SetUnattended(true); }

    void openConvertsTheFolder()
    {
        xRegValues settings;
        auto form = NewMainWindow(settings, scratch_.filePath(u"db-open"_s));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const QString dir = WindowsFolder();
        // Yes answers the conversion question that opening the Windows folder raises.
        MsgBox::QueueAnswer(QMessageBox::Yes);
        OpenFolder(*form, dir);

        QVERIFY(RecordedText(u"Convert this database of the Windows program into a new database here?"_s));
        QVERIFY(RecordedText(u"doc_refs: 5 copied, 1 deleted in the Windows program left out"_s));
        // After a yes the settings point at the Windows folder itself, and the opened database
        // lives there too.
        QCOMPARE(settings.AsString(u"db_path"_s), dir);
        QVERIFY(form->workspace().db().IsOpen());
        QCOMPARE(QDir(form->workspace().db().Location()), QDir(dir));
        QCOMPARE(FolderNames(*form), ExpectedFolders());
        QCOMPARE(ReadDocumentNotes(form->workspace().db(), 2),
                 u"\u0417\u0430\u043c\u0435\u0442\u043a\u0438 \u043e \u0444\u043e\u0442\u043e"_s);

        // Opened again later, it is the converted database: no second question.
        MsgBox::ClearHooks();
        // ClearHooks also empties the record, so the negative check after the second opening only
        // sees what that opening showed.
        MsgBox::SetUnattended(true);
        OpenFolder(*form, dir);
        QVERIFY(!RecordedText(u"Convert this database"_s));
        QCOMPARE(FolderNames(*form), ExpectedFolders());
    }

    void declinedConversionChangesNothing()
    {
        xRegValues settings;
        const QString db = scratch_.filePath(u"db-no"_s);
        auto form = NewMainWindow(settings, db);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const QString dir = WindowsFolder();
        // No must leave the settings and the open database as they were; the missing pvx.sqlite in
        // dir shows no conversion was started.
        MsgBox::QueueAnswer(QMessageBox::No);
        OpenFolder(*form, dir);
        QCOMPARE(settings.AsString(u"db_path"_s), db);
        QCOMPARE(QDir(form->workspace().db().Location()), QDir(db));
        QVERIFY(!QFileInfo::exists(QDir(dir).filePath(u"pvx.sqlite"_s)));
    }

    void openFailureDialogConverts()
    {
        xRegValues settings;
        const QString dir = WindowsFolder();
        auto form = NewMainWindow(settings, scratch_.filePath(u"db-failed"_s),
                                  [&](xRegValues &s) { s.Set(u"db_path"_s, dir); });
        // offered records whether the open-failure dialog showed Button5; clicking it converts the
        // folder, and d->result() hands back whatever result the click left on the dialog.
        bool offered = false;
        MsgBox::QueueDialog([&offered](QDialog *d) {
            auto *button = d->findChild<QPushButton *>(u"Button5"_s);
            offered = button && !button->isHidden();
            if (offered)
                button->click();
            return d->result();
        });
        form->show(); // its first activation fails to open the folder and shows the dialog
        // The dialog and the conversion happen after show returns, from the window's first
        // activation, so both checks poll instead of testing once.
        QTRY_VERIFY(offered);
        QTRY_VERIFY(form->workspace().db().IsOpen());
        QCOMPARE(FolderNames(*form), ExpectedFolders());
    }

    void restoresWindowsCabinet()
    {
        // Skips unless gcab is on the path, since the cabinet is built with it.
        FQ_REQUIRE_SERVICE(!QStandardPaths::findExecutable(u"gcab"_s).isEmpty(), "gcab");
        xRegValues settings;
        const QString backups = scratch_.filePath(u"backups"_s);
        QDir().mkpath(backups);
        const QString dir = WindowsFolder();
        QProcess gcab;
        gcab.setWorkingDirectory(dir);
        // The name matches the pvx_db*.cab pattern that backup cabinets are made with.
        const QString cabinet = QDir(backups).filePath(u"pvx_db20050131140509.cab"_s);
        // With dir as the working directory, the cabinet gets only the bare names of dir's plain
        // files; -c creates the cabinet and -z compresses it.
        gcab.start(u"gcab"_s, QStringList{u"-c"_s, u"-z"_s, cabinet} + QDir(dir).entryList(QDir::Files));
        // Waits up to 60 seconds; a timeout or a nonzero exit fails the test.
        QVERIFY(gcab.waitForFinished(60000) && gcab.exitCode() == 0);

        auto form = NewMainWindow(settings, scratch_.filePath(u"db-restore"_s),
                                  [&](xRegValues &s) { s.Set(u"backup_path"_s, backups); });
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        MsgBox::QueueDialog([](QDialog *d) {
            auto *dialog = static_cast<Tbup_rest *>(d);
            dialog->FormActivate();
            // The backups folder holds only the one cabinet made above, so row 0 is that cabinet.
            dialog->ListView1->selectRow(0);
            return int(QDialog::Accepted);
        });
        // Yes confirms the restore's replace question.
        MsgBox::QueueAnswer(QMessageBox::Yes);
        form->actions().Restore1->trigger();
        QVERIFY(RecordedText(u"The backup of the Windows program was converted"_s));
        QVERIFY(form->workspace().db().IsOpen());
        QCOMPARE(FolderNames(*form), ExpectedFolders());
        // Five document rows, the same count as the "5 copied, 1 deleted … left out" report that
        // opening the folder gives.
        QCOMPARE(QueryValue(*form->workspace().db().Link(), u"select count(*) from doc_refs"_s).toInt(), 5);
    }
};

QTEST_MAIN(tst_windows_db_window)
#include "tst_windows_db_window.moc"
