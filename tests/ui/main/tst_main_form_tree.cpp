// Main window with an open local database: the folder tree (creating, renaming, sorting, deleting
// folders), the document list (listing, sorting, views, notes, references, deletion) and the enable
// states of the commands that follow the selection.
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/store/entry_icons.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "support/next_dialog.h"
#include "ui/docs/del_warn_form.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/dts_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/folders/pwd_chng_form.h"
#include "ui/folders/pwd_set_form.h"
#include "ui/main/app_windows.h"
#include "ui/main/main_form.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// A Qt Test class in which each private slot is one test, run in declaration order. Each test
// calls OpenWindow first, since form_ is empty until then and Db() dereferences it. Settings live
// in settings_ for the whole run, so values a test writes there stay set for the tests after it.
class TestMainFormTree : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    xRegValues settings_;
    // Empty before OpenWindow and reset in cleanup, so each test starts with a new window.
    std::unique_ptr<Tmain_form> form_;
    // Numbers each OpenWindow's database folder (db1, db2, ...), so no two tests share a database.
    int counter_ = 0;

    xDocDatabase &Db() { return form_->workspace().db(); }

    // A window on a new local database, shown and activated as at start-up.
    void OpenWindow()
    {
        // The third window of a run, for example, opens on "<scratch>/db3", a folder that does not
        // exist yet.
        const QString dir = scratch_.filePath(u"db%1"_s.arg(++counter_));
        form_ = NewMainWindow(settings_, dir);
        form_->show();
        // Waits for activation, so the key clicks the tests send later reach the window.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QVERIFY(Db().IsOpen());
        // The single top-level item is the database root; every folder row hangs beneath it.
        QVERIFY(form_->folders().TreeView1->topLevelItemCount() == 1);
    }

    // Tests treat a null result as the folder being gone from the tree, as after a delete.
    QTreeWidgetItem *Node(int id) { return FindFolderNode(form_->folders().TreeView1, id); }
    // Changing the current tree item is what reloads the document list for that folder, so
    // Listed() reflects the folder right after this call.
    void Select(int folder_id) { form_->folders().TreeView1->setCurrentItem(Node(folder_id)); }
    DocListModel *Model() { return form_->docs().docs_view->model(); }
    // Fails the test if the document isn't listed (RowOf below zero). ClearAndSelect replaces the
    // previous selection, which is what notesSaved relies on to deselect one document by selecting
    // another.
    void SelectDocument(int doc_id)
    {
        const int row = Model()->RowOf(doc_id);
        QVERIFY(row >= 0);
        form_->docs().docs_view->selectionModel()->select(
            Model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Returns the ids in the model's display order, so tests can check sorting with it.
    QList<int> Listed()
    {
        QList<int> ids;
        for (const DocListEntry &e : Model()->Entries())
            ids.append(e.doc_id);
        return ids;
    }
    // Folders 1 > 2 > 3 and 4, the tree reloaded.
    void ThreeLevels()
    {
        // Rows are written straight to the database with fixed ids; a parent of -1 puts a folder
        // directly under the root.
        AddFolderRow(Db(), 1, -1, u"Top"_s);
        AddFolderRow(Db(), 2, 1, u"Middle"_s);
        AddFolderRow(Db(), 3, 2, u"Bottom"_s);
        AddFolderRow(Db(), 4, -1, u"Other"_s);
        // The stored folder counter is moved to 10, ahead of the ids 1 to 4 written here.
        ExecBound(Db(), u"update counters set cntr_value=10 where cntr_name='folders_counter'"_s);
        // Needed because the rows were added behind the window's back; the tree shows nothing new
        // until it reloads.
        form_->LoadFolderTree();
    }

private slots:
    // Runs once before all tests. Test mode keeps standard paths out of the user's real locations,
    // and unattended message boxes never block waiting for a click.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        MsgBox::SetUnattended(true);
    }
    // Runs after each test and each data row: it closes the window, then drops queued answers and
    // hooks, so one test's leftovers cannot answer another test's boxes.
    void cleanup()
    {
        form_.reset();
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }

    void treeLoadsUnderRoot();
    void enableStatesFollowSelection();
    void newFoldersAndRename();
    void sortByName();
    void deleteFolderWithKey();
    void listingAndColumns();
    void viewsButtonCycles();
    void notesSaved();
    // QtTest runs deleteDocumentChoices once per row added here.
    void deleteDocumentChoices_data();
    void deleteDocumentChoices();
    void copyReference();
    void folderPasswords();
};

void TestMainFormTree::treeLoadsUnderRoot()
{
    OpenWindow();
    QTreeWidgetItem *root = form_->folders().TreeView1->topLevelItem(0);
    // The root shows the database's name (its folder's last part); the whole location is the tooltip.
    QCOMPARE(root->text(0), QFileInfo(QDir::cleanPath(Db().Location())).fileName());
    QCOMPARE(root->toolTip(0), QDir::toNativeSeparators(Db().Location()));
    // The root carries id -1, the same value stored as f_parent for top-level folders.
    QCOMPARE(FolderNodeId(root), -1);
    // Image 6 marks the root; a plain folder shows 0, and folders under a password show 4 or 2
    // (see folderPasswords).
    QCOMPARE(FolderNodeImage(root), 6);
    QCOMPARE(root->childCount(), 0);
    ThreeLevels();
    root = form_->folders().TreeView1->topLevelItem(0);
    // Only folders 1 and 4 are top level; 2 and 3 nest under 1.
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(Node(3)->parent(), Node(2));
    QCOMPARE(FolderNodeImage(Node(3)), 0);
    // F2 on the root starts no editing.
    form_->folders().TreeView1->setCurrentItem(root);
    form_->folders().TreeView1->setFocus();
    QTest::keyClick(form_->folders().TreeView1, Qt::Key_F2);
    // No QLineEdit child means no in-place editor was opened.
    QVERIFY(!form_->folders().TreeView1->findChild<QLineEdit *>());
}

void TestMainFormTree::enableStatesFollowSelection()
{
    OpenWindow();
    ThreeLevels();
    // Document 7 is stored in folder 1, so selecting folder 1 lists it.
    AddDocumentRows(Db(), 7, 1, u"Doc"_s);

    // With the root current, every folder and document command is expected to be off.
    form_->folders().TreeView1->setCurrentItem(form_->folders().TreeView1->topLevelItem(0));
    for (QToolButton *b :
         {form_->actions().SpeedButton2, form_->actions().SpeedButton9, form_->actions().SpeedButton6,
          form_->actions().Delbtn, form_->actions().SpeedButton5})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    // The popup handler refreshes its menu's action states, so it runs before those actions are
    // checked.
    form_->PopupMenu2Popup();
    QVERIFY(!form_->actions().NewDocument2->isEnabled());
    QVERIFY(!form_->actions().Import2->isEnabled());
    QVERIFY(!form_->actions().dl->isEnabled());
    form_->folders().fold_menuPopup();
    QVERIFY(!form_->actions().Delete1->isEnabled());
    QVERIFY(!form_->actions().SetPassword1->isVisible());

    Select(1);
    for (QToolButton *b : {form_->actions().SpeedButton2, form_->actions().SpeedButton9,
                           form_->actions().SpeedButton6, form_->actions().Delbtn})
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(form_->actions().New1->menuAction()->isEnabled());
    QVERIFY(!form_->actions().SpeedButton7->isEnabled()); // no document selected yet
    form_->folders().fold_menuPopup();
    QVERIFY(form_->actions().Delete1->isEnabled());

    SelectDocument(7);
    for (QToolButton *b : {form_->actions().SpeedButton7, form_->actions().SpeedButton4,
                           form_->actions().SpeedButton1, form_->actions().SpeedButton8})
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(form_->actions().Copyreference1->isEnabled());
    QVERIFY(form_->docs().d_notes->isEnabled());
    form_->PopupMenu2Popup();
    for (QAction *a : {form_->actions().NewDocument2, form_->actions().Import2, form_->actions().dl,
                       form_->actions().copyref, form_->actions().Export2})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));

    // Clearing the list selection has to switch the document commands off again, with no folder
    // change involved.
    form_->docs().docs_view->selectionModel()->clearSelection();
    QVERIFY(!form_->actions().SpeedButton7->isEnabled());
    QVERIFY(!form_->actions().Copyreference1->isEnabled());
}

void TestMainFormTree::newFoldersAndRename()
{
    OpenWindow();
    // Nothing selected: the folder goes under the root, stored with f_parent -1; three levels deep.
    form_->folders().TreeView1->setCurrentItem(nullptr);
    // Each new folder becomes current, so the next one is created under it: the three rows form a
    // chain, as checked below.
    for (int level = 0; level < 3; ++level) {
        form_->folders().NewFolderClick();
        QLineEdit *editor = form_->folders().TreeView1->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), u"New folder"_s);
        // Escape still stores the row, under the default name (see rows[2]).
        if (level == 2) {
            QTest::keyClick(editor, Qt::Key_Escape); // keeps the default name
        } else {
            // The apostrophe checks that a name with a quote is stored intact.
            editor->setText(u"Level %1's"_s.arg(level));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // The closed editor may linger hidden until it is deleted later, so either state counts as
        // done.
        QTRY_VERIFY(!form_->folders().TreeView1->findChild<QLineEdit *>() ||
                    !form_->folders().TreeView1->findChild<QLineEdit *>()->isVisible());
    }
    // Rows are read back in creation order, so rows[0] to rows[2] follow the three loop passes.
    const QVector<xFolderRow> rows = LoadFolderRows(Db());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].name, u"Level 0's"_s);
    QCOMPARE(rows[0].parent, -1);
    QCOMPARE(rows[1].name, u"Level 1's"_s);
    QCOMPARE(rows[1].parent, rows[0].id);
    QCOMPARE(rows[2].name, u"New folder"_s);
    QCOMPARE(rows[2].parent, rows[1].id);
    QCOMPARE(form_->SelectedFolder(), rows[2].id);

    // F2 renames in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editors
    form_->folders().TreeView1->setFocus();
    // F2 acts on the current item, which is still the last folder created.
    QTest::keyClick(form_->folders().TreeView1, Qt::Key_F2);
    QLineEdit *editor = form_->folders().TreeView1->findChild<QLineEdit *>();
    QVERIFY(editor && editor->isVisible());
    editor->setText(u"Renamed"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(FolderName(Db(), rows[2].id), u"Renamed"_s);
    QCOMPARE(Node(rows[2].id)->text(0), u"Renamed"_s);
}

void TestMainFormTree::sortByName()
{
    OpenWindow();
    AddFolderRow(Db(), 1, -1, u"beta"_s);
    AddFolderRow(Db(), 2, -1, u"alpha"_s);
    AddFolderRow(Db(), 3, -1, u"Alpha"_s);
    form_->LoadFolderTree();
    QTreeWidgetItem *root = form_->folders().TreeView1->topLevelItem(0);
    const auto order = [root] {
        QStringList names;
        for (int i = 0; i < root->childCount(); ++i)
            names.append(root->child(i)->text(0));
        return names;
    };
    // Unsorted, the children keep id order: beta (1), alpha (2), Alpha (3).
    QCOMPARE(order(), (QStringList{u"beta"_s, u"alpha"_s, u"Alpha"_s}));
    form_->actions().SortbyName1->trigger();
    // Only the last place is pinned; the relative order of "alpha" and "Alpha" is left open.
    QCOMPARE(order().last(), u"beta"_s);
    QVERIFY(settings_.AsBoolean(u"sort_folders"_s));
    // A second trigger turns sorting off again and restores id order.
    form_->actions().SortbyName1->trigger();
    QCOMPARE(order(), (QStringList{u"beta"_s, u"alpha"_s, u"Alpha"_s}));
}

void TestMainFormTree::deleteFolderWithKey()
{
    OpenWindow();
    ThreeLevels();
    AddDocumentRows(Db(), 7, 3, u"Deep"_s);
    Select(1);
    form_->folders().TreeView1->setFocus();
    // The queued No answers the confirmation, so the checks below see an unchanged tree.
    MsgBox::QueueAnswer(QMessageBox::No);
    QTest::keyClick(form_->folders().TreeView1, Qt::Key_Delete);
    QVERIFY(Node(3));
    QCOMPARE(MsgBox::Recorded().last().text, u"Do you want to delete folder 'Top'"_s);

    MsgBox::QueueAnswer(QMessageBox::Yes);
    form_->actions().Delbtn->click(); // the tree keeps the focus: the folder branch
    // Deleting Top also removes 2 and 3 beneath it, and document 7 stored in folder 3. Only folder
    // 4's row is left, hence the count of 1.
    QVERIFY(!Node(1));
    QVERIFY(!Node(3));
    QCOMPARE(CountRowsWhere(Db(), u"folders"_s), 1);
    QCOMPARE(CountRowsWhere(Db(), u"doc"_s), 0);
}

void TestMainFormTree::listingAndColumns()
{
    OpenWindow();
    ThreeLevels();
    const IconPair icons = BuiltinDocumentIcons(DocumentKind::Pdf);
    // Document 7 has size 0 and stored PDF icons; document 8 has size 99 and no icons.
    AddDocumentRows(Db(), 7, 1, u"b second"_s, 0, icons.large, icons.small,
                    QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    AddDocumentRows(Db(), 8, 1, u"A first"_s, 99, {}, {}, QDateTime(QDate(2023, 12, 1), QTime(9, 0)));
    Select(1);
    // The default sort is by name, ascending: "A first" (8) before "b second" (7).
    QCOMPARE(Listed(), (QList<int>{8, 7}));
    // Row 1 is document 7, whose size of 0 is shown as "Unknown".
    QCOMPARE(Model()->index(1, DocListModel::ColSize).data().toString(), u"Unknown"_s);
    QVERIFY(!Model()->index(1, 0).data(DocListModel::LargeIconRole).value<QIcon>().isNull());

    QHeaderView *header = form_->docs().docs_list->header();
    const auto captions = [this] {
        QStringList out;
        for (int c = 0; c < DocListModel::ColumnCount; ++c)
            out.append(Model()->headerData(c, Qt::Horizontal).toString());
        return out;
    };
    // The "+ " prefix marks the sort column; it stays on Type after a second click on it.
    QCOMPARE(captions().first(), u"+ Name"_s);
    emit header->sectionClicked(1);
    emit header->sectionClicked(1);
    QCOMPARE(captions(), (QStringList{u"Name"_s, u"+ Type"_s, u"Size"_s, u"Created"_s, u"Modified"_s}));
    emit header->sectionClicked(2);
    QCOMPARE(Listed(), (QList<int>{7, 8})); // "Unknown" first, then by number
    emit header->sectionClicked(3);
    QCOMPARE(Listed(), (QList<int>{8, 7})); // earlier date first

    // Renaming in place stores the name for every folder and re-sorts.
    form_->docs().docs_listColumnClick(0);
    // The new name "z O'Neil" now sorts after "b second", so the order becomes 7, 8.
    QVERIFY(Model()->setData(Model()->index(0, 0), u"z O'Neil"_s));
    QCOMPARE(DocumentName(Db(), 8), u"z O'Neil"_s);
    QCOMPARE(Listed(), (QList<int>{7, 8}));

    // The root lists nothing.
    form_->folders().TreeView1->setCurrentItem(form_->folders().TreeView1->topLevelItem(0));
    // The root lists nothing.
    QVERIFY(Listed().isEmpty());
}

void TestMainFormTree::viewsButtonCycles()
{
    OpenWindow();
    // Starts from style 2. One click moves to Details, checking both Details actions; the next
    // click wraps to large icons and stores 0 as ViewStyle.
    form_->SetViewStyle(2);
    form_->actions().SpeedListButton1->click();
    QCOMPARE(form_->docs().docs_view->viewStyle(), DocListView::Details);
    QVERIFY(form_->actions().Details2->isChecked());
    QVERIFY(form_->actions().Details1->isChecked());
    form_->actions().SpeedListButton1->click();
    QCOMPARE(form_->docs().docs_view->viewStyle(), DocListView::LargeIcons);
    QCOMPARE(settings_.AsInteger(u"ViewStyle"_s), 0);
}

void TestMainFormTree::notesSaved()
{
    OpenWindow();
    ThreeLevels();
    AddDocumentRows(Db(), 7, 1, u"A"_s);
    AddDocumentRows(Db(), 8, 1, u"B"_s);
    Select(1);
    // With no document selected, the notes editor is off.
    QVERIFY(!form_->docs().d_notes->isEnabled());

    SelectDocument(7);
    form_->docs().d_notes->setPlainText(u"  first notes  "_s);
    // The text is marked modified, as typing would mark it.
    form_->docs().d_notes->document()->setModified(true);
    SelectDocument(8); // deselecting 7 saves its notes, trimmed
    QCOMPARE(ReadDocumentNotes(Db(), 7), u"first notes"_s);

    form_->docs().d_notes->setPlainText(u"second"_s);
    form_->docs().d_notes->document()->setModified(true);
    // Changing folder saves the pending notes of document 8 as well.
    Select(2); // another folder
    QCOMPARE(ReadDocumentNotes(Db(), 8), u"second"_s);

    Select(1);
    SelectDocument(7);
    // Selecting 7 again loads the trimmed text that was stored for it.
    QCOMPARE(form_->docs().d_notes->toPlainText(), u"first notes"_s);
    form_->docs().d_notes->setPlainText(u"third"_s);
    form_->docs().d_notes->document()->setModified(true);
    form_->docs().d_notesExit(); // leaving the editor
    QCOMPARE(ReadDocumentNotes(Db(), 7), u"third"_s);
}

void TestMainFormTree::deleteDocumentChoices_data()
{
    QTest::addColumn<int>("choice"); // 0 cancel, 1 reference only, 2 everything
    QTest::addColumn<QList<int>>("listed_in");
    // Choice 1 removes only folder 1's place, so document 7 stays listed in 2 and 3. Choice 2
    // removes it everywhere. Cancel (0) leaves all three.
    QTest::newRow("only this folder") << 1 << QList<int>{2, 3};
    QTest::newRow("everywhere") << 2 << QList<int>{};
    QTest::newRow("cancel") << 0 << QList<int>{1, 2, 3};
}

void TestMainFormTree::deleteDocumentChoices()
{
    QFETCH(int, choice);
    QFETCH(QList<int>, listed_in);
    OpenWindow();
    ThreeLevels();
    // Document 7 lives in folder 1 and has references from folders 2 and 3, which is what brings
    // up the several-folders dialog.
    AddDocumentRows(Db(), 7, 1, u"Shared"_s);
    AddReferenceRow(Db(), 7, 2);
    AddReferenceRow(Db(), 7, 3);
    Select(1);
    SelectDocument(7);
    // Focus in the list makes the delete command aim at the document, not the folder.
    form_->docs().docs_view->currentView()->setFocus();
    MsgBox::QueueAnswer(QMessageBox::Yes);
    // Registered before the trigger, because the dialog is modal and this callback is its only way
    // to be answered.
    AnswerNextDialog<Tdel_warn>([choice](Tdel_warn *d) {
        QVERIFY(d->RadioButton1->isChecked());
        QCOMPARE(d->Label1->text(), u"Document 'Shared' has references from another folder"_s);
        if (choice == 2)
            d->RadioButton2->setChecked(true);
        (choice == 0 ? d->Button2 : d->Button1)->click();
    });
    form_->actions().Delete2->trigger();
    QCOMPARE(MsgBox::Recorded().last().text, u"Do you want to delete document 'Shared'"_s);
    QList<int> listed;
    // Each folder is selected in turn to record which ones still list document 7.
    for (int f = 1; f <= 3; ++f) {
        Select(f);
        if (Listed().contains(7))
            listed.append(f);
    }
    QCOMPARE(listed, listed_in);
    // One doc_refs row remains unless everything was deleted.
    QCOMPARE(CountRowsWhere(Db(), u"doc_refs"_s), choice == 2 ? 0 : 1);
}

void TestMainFormTree::copyReference()
{
    OpenWindow();
    ThreeLevels();
    AddDocumentRows(Db(), 7, 1, u"Doc"_s);
    Select(1);
    SelectDocument(7);
    // Two passes with the same target folder: two rows are stored, yet folder 4 lists document 7
    // only once.
    for (int i = 0; i < 2; ++i) {
        AnswerNextDialog<Tdts_form>([](Tdts_form *d) {
            QVERIFY(!d->CheckBox1->isVisible());
            QVERIFY(!FindFolderNode(d->tree_nav, -1)); // no root node in the chooser
            d->tree_nav->setCurrentItem(FindFolderNode(d->tree_nav, 4));
            d->Button1->click();
        });
        form_->actions().Copyreference1->trigger();
    }
    QCOMPARE(CountRowsWhere(Db(), u"referenc"_s), 2);
    Select(4);
    QCOMPARE(Listed(), QList<int>{7});
}

void TestMainFormTree::folderPasswords()
{
    OpenWindow();
    ThreeLevels();
    Select(2);
    // A mismatch keeps the dialog open with both boxes emptied.
    AnswerNextDialog<Tpwd_set>([](Tpwd_set *d) {
        d->Edit1->setText(u"A"_s);
        d->Edit2->setText(u"B"_s);
        d->Button1->click();
        QVERIFY(d->isVisible());
        QVERIFY(d->Edit1->text().isEmpty());
        QCOMPARE(d->Edit1->echoMode(), QLineEdit::Password);
        d->Edit1->setText(u"A"_s);
        d->Edit2->setText(u"A"_s);
        d->Button1->click();
    });
    form_->folders().SetPassword1Click();
    // The first recorded box is the mismatch message from the first click.
    QCOMPARE(MsgBox::Recorded().value(0).text,
             u"Entered passwords doesn't matches. Please enter passwords again."_s);
    // The password on folder 2 changes the image of 2 and its child 3 to 4; folder 1 keeps 0.
    QCOMPARE(FolderNodeImage(Node(1)), 0);
    QCOMPARE(FolderNodeImage(Node(2)), 4);
    QCOMPARE(FolderNodeImage(Node(3)), 4);

    Select(4);
    AnswerNextDialog<Tpwd_set>([](Tpwd_set *d) {
        d->Edit1->setText(u"B"_s);
        d->Edit2->setText(u"B"_s);
        d->Button1->click();
    });
    form_->folders().SetPassword1Click();
    // Once folder 4 gets its own password, folder 2's image changes from 4 to 2 and folder 4 shows
    // 4.
    QCOMPARE(FolderNodeImage(Node(2)), 2);
    QCOMPARE(FolderNodeImage(Node(4)), 4);

    Select(2);
    AnswerNextDialog<Tpwd_chng>([](Tpwd_chng *d) {
        // A wrong old password only raises the error box; nothing changes.
        d->Edit1->setText(u"wrong"_s);
        d->Edit2->setText(u"C"_s);
        d->Edit3->setText(u"C"_s);
        d->Button1->click();
    });
    form_->folders().ChangePassword1Click();
    QCOMPARE(MsgBox::Recorded().last().text, u"Old password is invalid . Password was not changed"_s);
    QCOMPARE(MsgBox::Recorded().last().caption, u"Error"_s);

    // Removing A's password: its sub-tree shows plain folders, B keeps the current password.
    AnswerNextDialog<Tpwd_chng>([](Tpwd_chng *d) {
        // Only the old password is given and both new boxes stay empty.
        d->Edit1->setText(u"A"_s);
        d->Button1->click();
    });
    form_->folders().ChangePassword1Click();
    QCOMPARE(FolderNodeImage(Node(2)), 0);
    QCOMPARE(FolderNodeImage(Node(3)), 0);
    QCOMPARE(FolderNodeImage(Node(4)), 4);
}

// Creates the application object and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainFormTree)
#include "tst_main_form_tree.moc"
