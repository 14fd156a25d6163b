// Working with several documents at once, as a user does it in the main window: documents selected with
// Ctrl+click, Shift+click, Ctrl+A and a rubber band in each of the four views, then Properties, Export, Copy,
// "Copy reference..." and Delete on the selection (one of them failing each time, said once at the end), on
// SQLite and on a server; what the toolbar's Delete takes; Enter, the Edit menu's keys, sorting both ways.
// needs: servers
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/store/clipboard_data.h"
#include "core/store/ole_object.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "support/next_dialog.h"
#include "ui/docs/del_warn_form.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/dts_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/preview/preview_widget.h"
#include "ui/search/search_form.h"
#include "ui/search/search_results_pane.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

QString WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Makes the engine refuse to delete one document's content, as a failing server would.
void RefuseDeletionOf(xDbLink &link, const QString &engine, int doc_id)
{
    if (engine == u"sqlite"_s) {
        link.Exec(u"create trigger keep_doc before delete on doc when old.id = %1 "
                  u"begin select raise(abort, 'kept by the server'); end"_s.arg(doc_id));
    } else {
        link.Exec(u"create function keep_doc() returns trigger as $$ begin raise exception 'kept by the "
                  u"server'; end $$ language plpgsql"_s);
        link.Exec(u"create trigger keep_doc before delete on doc for each row when (old.id = %1) "
                  u"execute function keep_doc()"_s.arg(doc_id));
    }
}

} // namespace

class TestManyDocuments : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    xRegValues settings_;
    std::unique_ptr<Tmain_form> form_;
    int counter_ = 0;

    QString file(const QString &name) const { return scratch_.filePath(name); }
    xDocDatabase &Db() { return form_->workspace().db(); }
    xMainActions &Actions() { return form_->actions(); }
    DocListModel *Model() { return form_->docs().docs_view->model(); }
    QTreeWidget *Tree() { return form_->folders().TreeView1; }
    void SelectFolder(int id) { Tree()->setCurrentItem(FindFolderNode(Tree(), id)); }
    QAbstractItemView *View()
    {
        return qobject_cast<QAbstractItemView *>(form_->docs().docs_view->currentView());
    }
    QPoint ItemPoint(int doc_id)
    {
        const QModelIndex index = Model()->index(Model()->RowOf(doc_id), DocListModel::ColName);
        View()->scrollTo(index);
        return View()->visualRect(index).center();
    }
    void Click(int doc_id, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, mods, ItemPoint(doc_id));
    }
    QList<int> Selected()
    {
        QList<int> ids;
        for (const xBatchDoc &d : form_->docs().SelectedDocuments())
            ids.append(d.doc_id);
        return ids;
    }
    QList<int> Listed(int folder)
    {
        QList<int> ids;
        for (const xDocListRow &r : ListFolderDocuments(Db(), folder))
            ids.append(r.doc_id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QString Photo(const QString &name, QRgb colour)
    {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = file(name);
        if (!picture.save(path, "JPEG"))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString Pdf(const QString &name)
    {
        const QString path = file(name);
        QPdfWriter w(path);
        QPainter p(&w);
        p.drawText(200, 200, u"page one"_s);
        return path;
    }

    // The window at its defaults on a new database at the source, in the given view, with folders Inbox (1),
    // Archive (2) and Pasted (3); Inbox is selected.
    void OpenWindow(DataSourceType db_type, const QString &location, int style)
    {
        form_ = NewMainWindowOn(settings_, db_type, location);
        form_->resize(1000, 800);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QVERIFY(Db().IsOpen());
        AddFolderRow(Db(), 1, -1, u"Inbox"_s);
        AddFolderRow(Db(), 2, -1, u"Archive"_s);
        AddFolderRow(Db(), 3, -1, u"Pasted"_s);
        ExecBound(Db(), u"update counters set cntr_value=10 where cntr_name='folders_counter'"_s);
        form_->LoadFolderTree();
        form_->SetViewStyle(style);
        SelectFolder(1);
    }
    int Add(const QString &path, const QString &name = {})
    {
        const int id = form_->AddDocumentFromFile(path, QString(), 1);
        if (id > 0 && !name.isEmpty())
            RenameDocument(Db(), id, name);
        return id;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        MsgBox::SetUnattended(true);
    }
    void cleanup()
    {
        form_.reset();
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }

    void commandsOnSelection_data();
    void commandsOnSelection();
    void selectionByKeysAndRubberBand();
    void deleteTargetFollowsLastSelection();
    void keysOfTheList();
    void sortBothWaysNaturally();
    void resultsSayWhere();
    void searchFolderForgottenWithItsDatabase();
};

void TestManyDocuments::commandsOnSelection_data()
{
    QTest::addColumn<TestSource>("source");
    QTest::addColumn<int>("style");
    const char *views[] = {"large icons", "small icons", "list", "details"};
    for (int style = 0; style < 4; ++style)
        for (const TestSource &s : AllTestSources(scratch_.path())) {
            if (s.name == u"mariadb"_s)
                continue; // one server is enough here
            QTest::addRow("%s %s", qPrintable(s.name), views[style]) << s << style;
        }
}

void TestManyDocuments::commandsOnSelection()
{
    FQ_FETCH_SOURCE(source);
    QFETCH(int, style);
    const QString engine = source.name;
    OpenWindow(source.db_type, source.location, style);
    const QString tag = u"%1_%2"_s.arg(engine).arg(style);
    // Two photos of one name, a PDF and an office document.
    const int a = Add(Photo(tag + u"_a.jpg"_s, qRgb(200, 30, 30)), u"letter"_s);
    const int b = Add(Photo(tag + u"_b.jpg"_s, qRgb(30, 200, 30)), u"letter"_s);
    const int c = Add(Pdf(tag + u"_report.pdf"_s), u"report"_s);
    const int d = Add(WriteBytes(file(tag + u"_memo.docx"_s),
                                 xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes()),
                      u"memo"_s);
    QVERIFY(a > 0 && b > 0 && c > 0 && d > 0);
    form_->TreeView1Change();
    QCOMPARE(Model()->rowCount(), 4);

    // A click, then Ctrl+click adds to the selection; the preview follows the item clicked last.
    Click(a);
    Click(b, Qt::ControlModifier);
    Click(d, Qt::ControlModifier);
    QCOMPARE(form_->docs().SelectionCount(), 3);
    QCOMPARE(Selected().size(), 3);
    QVERIFY(Selected().contains(a) && Selected().contains(b) && Selected().contains(d));
    QCOMPARE(form_->CurrentDocument(), d);
    QVERIFY(form_->preview().PVX->isVisibleTo(form_.get()));
    for (QAction *on : {Actions().Export, Actions().Copy, Actions().Copyreference1, Actions().Properties})
        QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    // One document at a time for these.
    QVERIFY(!Actions().Edit->isEnabled());
    QVERIFY(!Actions().Print1->isEnabled());

    // Properties of the three together.
    QString shown;
    MsgBox::QueueDialog([&shown](QDialog *dialog) {
        for (const QLabel *l : dialog->findChildren<QLabel *>())
            shown += l->text() + u'\n';
        return int(QDialog::Accepted);
    });
    Actions().Properties->trigger();
    QVERIFY2(shown.contains(u"3 documents"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u"Image: 2"_s) && shown.contains(u"Embedded document: 1"_s), qPrintable(shown));

    // Another user deletes the office document meanwhile: every command reports it once, at the end, and
    // does the rest.
    {
        auto other = OpenExistingDatabase(source);
        DeleteDocumentRows(*other, d, 0, xDocDeletion::Everything);
    }
    const auto last_box = [] {
        return MsgBox::Recorded().isEmpty() ? QString() : MsgBox::Recorded().last().text;
    };

    // Export: one folder for all, each under its own name.
    const QString out = file(u"export_"_s + tag);
    QVERIFY(QDir().mkpath(out));
    MsgBox::QueueFileNames({out});
    Actions().Export->trigger();
    QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{u"letter (2).jpg"_s, u"letter.jpg"_s}));
    QVERIFY2(last_box().startsWith(u"1 of 3 documents could not be exported:\n\nmemo: "_s),
             qPrintable(last_box()));
    QVERIFY(Actions().StatusPanel->text().startsWith(u"2 documents exported to "_s));

    // Copy: both on the clipboard, as files for a file manager and in the program's own form.
    Actions().Copy->trigger();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->urls().size(), 2);
    QList<xClipDocument> forms;
    QVERIFY(DecodeClipDocuments(copied->data(kFolioquellObjectMime), &forms));
    QCOMPARE(forms.size(), 2);
    QVERIFY(last_box().startsWith(u"1 of 3 documents could not be copied:"_s));

    // Copy reference: the chooser once, all of them placed.
    AnswerNextDialog<Tdts_form>([](Tdts_form *chooser) {
        chooser->tree_nav->setCurrentItem(FindFolderNode(chooser->tree_nav, 2));
        chooser->Button1->click();
    });
    Actions().Copyreference1->trigger();
    QCOMPARE(Listed(2), (QList<int>{a, b}));
    QVERIFY(last_box().startsWith(u"1 of 3 documents could not be placed:"_s));
    QCOMPARE(Actions().StatusPanel->text(), u"2 documents placed in \"Archive\""_s);

    // The copies pasted become two new documents.
    SelectFolder(3);
    Actions().Paste->trigger();
    QCOMPARE(Listed(3).size(), 2);

    // Delete: one question for all, the several-folders choice once; the server refuses one of them.
    RefuseDeletionOf(*Db().Link(), engine, c);
    SelectFolder(1);
    QCOMPARE(Model()->rowCount(), 3);
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form_->docs().SelectionCount(), 3);
    QString several;
    int asked = 0;
    AnswerNextDialog<Tdel_warn>([&several, &asked](Tdel_warn *warn) {
        ++asked;
        several = warn->Label1->text();
        QVERIFY(warn->RadioButton1->isChecked()); // only the places in this folder
        warn->Button1->click();
    });
    MsgBox::QueueAnswer(QMessageBox::Yes);
    Actions().Delbtn->click();
    QCOMPARE(MsgBox::Recorded().at(MsgBox::Recorded().size() - 2).text,
             u"Do you want to delete 3 documents?"_s);
    QCOMPARE(asked, 1);
    QCOMPARE(several, u"2 of these documents have references from another folder"_s);
    QVERIFY2(last_box().startsWith(u"1 of 3 documents could not be deleted:\n\nreport: "_s),
             qPrintable(last_box()));
    QCOMPARE(Listed(1), QList<int>{c});
    QCOMPARE(Listed(2), (QList<int>{a, b}));
    QVERIFY(DocumentExists(Db(), a) && DocumentExists(Db(), c));
    QCOMPARE(Model()->rowCount(), 1);
}

// Shift+click and Shift+arrows take a range, a rubber band from an empty spot of the icon view takes what it
// covers.
void TestManyDocuments::selectionByKeysAndRubberBand()
{
    OpenWindow(DataSourceType::Local, file(u"db_range"_s), DocListView::LargeIcons);
    QList<int> ids;
    for (int i = 1; i <= 6; ++i) {
        AddDocumentRows(Db(), 100 + i, 1, u"photo %1"_s.arg(i));
        ids.append(100 + i);
    }
    form_->TreeView1Change();
    Click(ids[1]);
    Click(ids[4], Qt::ShiftModifier);
    QCOMPARE(Selected(), ids.mid(1, 4));
    QTest::keyClick(View(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(Selected(), ids.mid(1, 5));

    // A band drawn from below the last row back over the first two items.
    QWidget *vp = View()->viewport();
    const QPoint from(vp->width() - 5, vp->height() - 5);
    const QRect first = View()->visualRect(Model()->index(0, 0));
    const QRect second = View()->visualRect(Model()->index(1, 0));
    QVERIFY(!View()->indexAt(from).isValid());
    QTest::mouseClick(vp, Qt::LeftButton, {}, from); // nothing under it: nothing selected
    QCOMPARE(form_->docs().SelectionCount(), 0);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(first.left() + 2, from.y()));
    QMouseEvent move(QEvent::MouseMove, QPointF(second.right() - 2, first.center().y()),
                     vp->mapToGlobal(QPointF(second.right() - 2, first.center().y())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(second.right() - 2, first.center().y()));
    QVERIFY2(Selected().contains(ids[0]) && Selected().contains(ids[1]),
             qPrintable(QString::number(Selected().size())));
}

// The toolbar's Delete takes what the user selected last: a document stays the target after a click on an
// empty spot of the tree, a click on a folder makes the folder the target, and the question names it.
void TestManyDocuments::deleteTargetFollowsLastSelection()
{
    OpenWindow(DataSourceType::Local, file(u"db_target"_s), DocListView::Details);
    AddDocumentRows(Db(), 7, 1, u"Visible"_s);
    form_->TreeView1Change();
    Click(7);
    QWidget *tree = Tree()->viewport();
    const QPoint empty(5, tree->height() - 5);
    QVERIFY(!Tree()->itemAt(empty));
    QTest::mouseClick(tree, Qt::LeftButton, {}, empty);
    QVERIFY(Tree()->hasFocus());
    MsgBox::QueueAnswer(QMessageBox::No);
    Actions().Delbtn->click();
    QCOMPARE(MsgBox::Recorded().last().text, u"Do you want to delete document 'Visible'"_s);
    QVERIFY(FindFolderNode(Tree(), 1));

    // A click on the folder (the selected one) makes it the target.
    const QTreeWidgetItem *inbox = FindFolderNode(Tree(), 1);
    QTest::mouseClick(tree, Qt::LeftButton, {}, Tree()->visualItemRect(inbox).center());
    MsgBox::QueueAnswer(QMessageBox::No);
    Actions().Delbtn->click();
    QCOMPARE(MsgBox::Recorded().last().text, u"Do you want to delete folder 'Inbox'"_s);

    // Back in the list: the document again, and the Delete key there too.
    Click(7);
    MsgBox::QueueAnswer(QMessageBox::No);
    Actions().Delete2->trigger();
    QCOMPARE(MsgBox::Recorded().last().text, u"Do you want to delete document 'Visible'"_s);
    MsgBox::QueueAnswer(QMessageBox::Yes);
    QTest::keyClick(View(), Qt::Key_Delete);
    QVERIFY(!DocumentExists(Db(), 7));
    QVERIFY(FindFolderNode(Tree(), 1));
}

// Enter opens the selected document; the Edit menu shows Ctrl+C, Ctrl+V and Delete, and Ctrl+C in the list
// copies the documents while the notes keep it for their text.
void TestManyDocuments::keysOfTheList()
{
    OpenWindow(DataSourceType::Local, file(u"db_keys"_s), DocListView::Details);
    // An editor that ends at once.
    settings_.Set(u"img_sys_editor"_s, false);
    settings_.Set(u"img_editor"_s, u"true"_s);
    const int a = Add(Photo(u"keys_a.jpg"_s, qRgb(1, 2, 3)), u"first"_s);
    const int b = Add(Photo(u"keys_b.jpg"_s, qRgb(3, 2, 1)), u"second"_s);
    form_->TreeView1Change();
    QSignalSpy opened(&form_->docs(), &xDocListPane::DocumentActivated);
    Click(a);
    QTest::keyClick(View(), Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->preview().ed_timer->isActive(), 20000);
    Click(b, Qt::ControlModifier);
    QTest::keyClick(View(), Qt::Key_Return); // not with two selected
    QCOMPARE(opened.size(), 1);

    QCOMPARE(Actions().Copydocument1->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(Actions().Pastedocument1->shortcut(), QKeySequence(QKeySequence::Paste));
    QCOMPARE(Actions().Delete2->shortcut(), QKeySequence(QKeySequence::Delete));

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
    QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(kFolioquellObjectMime));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls().size(), 2);
}

// A second click on a column reverses the order and the header shows which way; names sort naturally.
void TestManyDocuments::sortBothWaysNaturally()
{
    OpenWindow(DataSourceType::Local, file(u"db_sort"_s), DocListView::Details);
    AddDocumentRows(Db(), 1, 1, u"note 10"_s, 30);
    AddDocumentRows(Db(), 2, 1, u"Note 2"_s, 10);
    AddDocumentRows(Db(), 3, 1, u"note 1"_s, 20);
    form_->TreeView1Change();
    const auto names = [this] {
        QStringList n;
        for (const DocListEntry &e : Model()->Entries())
            n.append(e.name);
        return n;
    };
    QHeaderView *header = form_->docs().docs_list->header();
    QCOMPARE(names(), (QStringList{u"note 1"_s, u"Note 2"_s, u"note 10"_s}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QCOMPARE(names(), (QStringList{u"note 10"_s, u"Note 2"_s, u"note 1"_s}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(Model()->headerData(0, Qt::Horizontal).toString(), u"+ Name"_s);
    // Another column starts ascending.
    form_->docs().docs_listColumnClick(DocListModel::ColSize);
    QCOMPARE(names(), (QStringList{u"Note 2"_s, u"note 1"_s, u"note 10"_s}));
    QCOMPARE(header->sortIndicatorSection(), int(DocListModel::ColSize));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    form_->docs().docs_listColumnClick(DocListModel::ColSize);
    QCOMPARE(names(), (QStringList{u"note 10"_s, u"note 1"_s, u"Note 2"_s}));
}

// Two hits of one name: the "Folder" column and the tooltips tell them apart, the caption counts them, "Show
// in folder" (the menu, Alt with a double click) selects the hit in its folder, Delete in the results' menu
// deletes, and the results lose the row.
void TestManyDocuments::resultsSayWhere()
{
    OpenWindow(DataSourceType::Local, file(u"db_results"_s), DocListView::LargeIcons);
    AddFolderRow(Db(), 4, 2, u"2020"_s);
    form_->LoadFolderTree();
    AddDocumentRows(Db(), 7, 1, u"letter 1"_s);
    AddDocumentRows(Db(), 8, 4, u"letter 1"_s);
    AddReferenceRow(Db(), 8, 3);
    AddDocumentRows(Db(), 9, 3, u"other"_s);
    xSearchOptions options;
    options.keyword = u"letter"_s;
    QSignalSpy done(&form_->search(), &xSearchResultsPane::SearchFinished);
    form_->search().RunSearch(options);
    QVERIFY(done.wait(60000));
    QTreeWidget *results = form_->search().s_results;
    QCOMPARE(results->topLevelItemCount(), 2);
    QCOMPARE(results->headerItem()->text(5), u"Folder"_s);
    QCOMPARE(form_->search().Label1->text(), u"Search results  (letter)  - 2 documents"_s);
    QHash<int, QTreeWidgetItem *> row;
    for (int i = 0; i < 2; ++i)
        row.insert(results->topLevelItem(i)->data(0, Qt::UserRole).toInt(), results->topLevelItem(i));
    QCOMPARE(row.value(7)->text(5), u"Inbox"_s);
    QCOMPARE(row.value(8)->text(5), u"Archive/2020; Pasted"_s);
    QCOMPARE(row.value(8)->toolTip(0), u"Folders: Archive/2020\nPasted"_s);
    QCOMPARE(row.value(7)->toolTip(2), u"Folder: Inbox"_s);

    // "Show in folder" from the results' menu: the folder its column names first, the document selected.
    SelectFolder(1);
    results->setCurrentItem(row.value(8));
    emit results->customContextMenuRequested(results->visualItemRect(row.value(8)).center());
    QTRY_VERIFY(Actions().PopupMenu2->isVisible());
    QVERIFY(Actions().ShowInFolder1->isVisible() && Actions().ShowInFolder1->isEnabled());
    Actions().ShowInFolder1->trigger();
    Actions().PopupMenu2->hide();
    QCOMPARE(form_->SelectedFolder(), 4);
    QCOMPARE(form_->docs().SelectedDocument(), 8);
    QCOMPARE(form_->CurrentDocument(), 8);
    // Alt with a double click does the same.
    QWidget *vp = results->viewport();
    const QPoint at = results->visualItemRect(row.value(7)).center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::AltModifier);
    QApplication::sendEvent(vp, &dbl);
    QCOMPARE(form_->SelectedFolder(), 1);
    QCOMPARE(form_->docs().SelectedDocument(), 7);

    // Delete from the results' menu: the hit in two folders loses its place in the first (the choice's
    // default), its row stays with the other folder; the other hit goes.
    results->setFocus();
    results->clearSelection();
    row.value(7)->setSelected(true);
    row.value(8)->setSelected(true);
    QCOMPARE(form_->CurrentDocuments().size(), 2);
    AnswerNextDialog<Tdel_warn>([](Tdel_warn *warn) { warn->Button1->click(); });
    MsgBox::QueueAnswer(QMessageBox::Yes);
    Actions().dl->trigger();
    QCOMPARE(MsgBox::Recorded().last().text, u"Do you want to delete 2 documents?"_s);
    QVERIFY(!DocumentExists(Db(), 7));
    QCOMPARE(Listed(4), QList<int>{});
    QCOMPARE(Listed(3), (QList<int>{8, 9}));
    QCOMPARE(results->topLevelItemCount(), 1);
    QCOMPARE(results->topLevelItem(0)->text(5), u"Pasted"_s);
    QCOMPARE(form_->search().Label1->text(), u"Search results  (letter)  - 1 document"_s);
    // The Delete key in the results.
    results->setCurrentItem(results->topLevelItem(0));
    MsgBox::QueueAnswer(QMessageBox::Yes);
    QTest::keyClick(results, Qt::Key_Delete);
    QCOMPARE(MsgBox::Recorded().last().text, u"Do you want to delete document 'letter 1'"_s);
    QVERIFY(!DocumentExists(Db(), 8));
    QCOMPARE(results->topLevelItemCount(), 0);
}

// A folder chosen for the search belongs to the database it was chosen in.
void TestManyDocuments::searchFolderForgottenWithItsDatabase()
{
    OpenWindow(DataSourceType::Local, file(u"db_search_a"_s), DocListView::LargeIcons);
    Tsearch_form *search = form_->windows()->search_form.get();
    AnswerNextDialog<Tdts_form>([](Tdts_form *chooser) {
        chooser->tree_nav->setCurrentItem(FindFolderNode(chooser->tree_nav, 2));
        chooser->Button1->click();
    });
    search->RadioButton2->click();
    search->Button3Click();
    QCOMPARE(search->chosen_folder, 2);
    QCOMPARE(search->Edit2->text(), u"Archive"_s);
    const QString other = file(u"db_search_b"_s);
    CreateDatabase(other, DataSourceType::Local);
    settings_.Set(u"db_path"_s, other);
    form_->OpenDatabase();
    QCOMPARE(search->chosen_folder, 0);
    QVERIFY(search->Edit2->text().isEmpty());
    QVERIFY(search->RadioButton1->isChecked());
    QVERIFY(!search->Button3->isEnabled());
}

QTEST_MAIN(TestManyDocuments)
#include "tst_many_documents.moc"
