// The backup commands hosted by the real main window, wired as the main window wires them: a backup made
// while the window shows its database, a document added, the backup restored, the window showing the
// database as it was with its connection closed and opened again and the folder password forgotten.
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "ui/backup/backup_commands.h"
#include "ui/backup/bup_create_form.h"
#include "ui/backup/bup_rest_form.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/main/app_windows.h"
#include "ui/shell/message_box.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The host as Tmain_form makes it for Backup1 and Restore1.
xBackupHost MainWindowHost(Tmain_form &f)
{
    xBackupHost h;
    h.window = &f;
    h.reg_vals = &f.reg_vals;
    h.bup_create = f.windows()->bup_create.get();
    h.bup_rest = f.windows()->bup_rest.get();
    h.wait_f = f.windows()->wait_f.get();
    h.close_database = [&f] {
        f.db_busy = true;
        f.ClearPreview();
        f.docs_view->model()->Clear();
        f.doc_saver.reset();
        f.db.CloseDatabase();
    };
    h.reopen_database = [&f] { f.OpenDatabase(); };
    h.forget_password = [&f] { f.current_password.clear(); };
    h.show_status = [&f](const QString &text) { f.SetStatusText(text); };
    return h;
}

int TreeNodes(const Tmain_form &f)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(f.TreeView1); *it; ++it)
        ++n;
    return n;
}

} // namespace

class tst_backup_main_window : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        MsgBox::SetUnattended(true);
    }
    void backupAddRestore();
};

void tst_backup_main_window::backupAddRestore()
{
    xRegValues settings;
    const QString backups = scratch_.filePath(u"backups"_s);
    auto form = NewMainWindow(settings, scratch_.filePath(u"db"_s),
                              [&](xRegValues &s) { s.Set(u"backup_path"_s, backups); });
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(form->db.IsOpen());
    AddFolderRow(form->db, 1, -1, u"Letters"_s);
    AddDocumentRows(form->db, 1, 1, u"First letter"_s);
    form->LoadFolderTree();
    const int nodes = TreeNodes(*form);

    MsgBox::QueueDialog([](QDialog *d) {
        static_cast<Tbup_create *>(d)->FormActivate();
        return int(QDialog::Accepted);
    });
    const QString cabinet = RunCreateBackup(MainWindowHost(*form));
    QVERIFY2(QFileInfo(cabinet).isFile(), qPrintable(cabinet));
    QVERIFY(form->db.IsOpen());

    AddFolderRow(form->db, 2, -1, u"Added later"_s);
    AddDocumentRows(form->db, 2, 2, u"Second letter"_s);
    form->LoadFolderTree();
    QCOMPARE(TreeNodes(*form), nodes + 1);
    form->current_password = u"0123456789abcdef0123456789abcdef"_s;

    MsgBox::QueueDialog([&cabinet](QDialog *d) {
        auto *dialog = static_cast<Tbup_rest *>(d);
        dialog->FormActivate();
        dialog->ListView1->selectRow(int(dialog->backup_names.indexOf(QFileInfo(cabinet).fileName())));
        return int(QDialog::Accepted);
    });
    MsgBox::QueueAnswer(QMessageBox::Yes);
    QVERIFY(RunRestoreBackup(MainWindowHost(*form)));
    QVERIFY(form->db.IsOpen());
    QVERIFY(!form->db_busy);
    QVERIFY(form->doc_saver);
    QVERIFY(form->current_password.isEmpty());
    QCOMPARE(TreeNodes(*form), nodes);
    QCOMPARE(QueryValue(*form->db.Link(), u"select count(*) from doc_refs"_s).toInt(), 1);
    QCOMPARE(form->StatusPanel->text(), QString());
}

QTEST_MAIN(tst_backup_main_window)
#include "tst_backup_main_window.moc"
