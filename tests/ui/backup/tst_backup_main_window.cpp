// The backup commands of the real main window, through its Database menu: a backup made while the window
// shows its database, a document added, the backup restored, the window showing the database as it was
// with its connection closed and opened again, the folder password forgotten and no document commands left
// enabled for a document that is no longer shown.
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "ui/backup/backup_commands.h"
#include "ui/backup/bup_create_form.h"
#include "ui/backup/bup_rest_form.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/folders/pwd_set_form.h"
#include "ui/main/app_windows.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

int TreeNodes(const Tmain_form &f)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(f.folders().TreeView1); *it; ++it)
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
    QVERIFY(form->workspace().db().IsOpen());
    AddFolderRow(form->workspace().db(), 1, -1, u"Letters"_s);
    AddDocumentRows(form->workspace().db(), 1, 1, u"First letter"_s);
    form->LoadFolderTree();
    const int nodes = TreeNodes(*form);

    MsgBox::QueueDialog([](QDialog *d) {
        static_cast<Tbup_create *>(d)->FormActivate();
        return int(QDialog::Accepted);
    });
    form->actions().Backup1->trigger();
    const QStringList made = QDir(backups).entryList({u"pvx_db*.cab"_s}, QDir::Files);
    QCOMPARE(made.size(), 1);
    const QString cabinet = QDir(backups).filePath(made.first());
    QVERIFY(form->workspace().db().IsOpen());

    AddFolderRow(form->workspace().db(), 2, -1, u"Added later"_s);
    AddDocumentRows(form->workspace().db(), 2, 2, u"Second letter"_s);
    form->LoadFolderTree();
    QCOMPARE(TreeNodes(*form), nodes + 1);
    // A folder password typed in this run.
    QTimer answer;
    connect(&answer, &QTimer::timeout, &answer, [&answer] {
        if (auto *d = qobject_cast<Tpwd_set *>(QApplication::activeModalWidget())) {
            answer.stop();
            d->Edit1->setText(u"secret"_s);
            d->Edit2->setText(u"secret"_s);
            d->Button1->click();
        }
    });
    answer.start(10);
    form->folders().TreeView1->setCurrentItem(FindFolderNode(form->folders().TreeView1, 1));
    form->folders().SetPassword1Click();
    QVERIFY(form->folders().RemembersPassword());

    // The document shown before the restore is gone with the old database, and so are its commands.
    form->folders().TreeView1->setCurrentItem(FindFolderNode(form->folders().TreeView1, 2));
    QVERIFY(form->SelectDocumentById(2));
    QTRY_VERIFY(form->actions().Export->isEnabled());

    MsgBox::QueueDialog([&cabinet](QDialog *d) {
        auto *dialog = static_cast<Tbup_rest *>(d);
        dialog->FormActivate();
        dialog->ListView1->selectRow(int(dialog->backup_names.indexOf(QFileInfo(cabinet).fileName())));
        return int(QDialog::Accepted);
    });
    MsgBox::QueueAnswer(QMessageBox::Yes);
    form->actions().Restore1->trigger();
    QVERIFY(form->workspace().db().IsOpen());
    QVERIFY(!form->workspace().busy());
    QVERIFY(form->workspace().store());
    QVERIFY(!form->folders().RemembersPassword());
    QCOMPARE(TreeNodes(*form), nodes);
    QCOMPARE(QueryValue(*form->workspace().db().Link(), u"select count(*) from doc_refs"_s).toInt(), 1);
    QCOMPARE(form->actions().StatusPanel->text(), QString());
    for (QAction *a :
         {form->actions().Export, form->actions().Edit, form->actions().Print1, form->actions().Copy})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
}

QTEST_MAIN(tst_backup_main_window)
#include "tst_backup_main_window.moc"
