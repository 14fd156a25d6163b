// Main window on a real local database: new documents from the "New document" dialog and from quick
// documents (in "&New" and the toolbar's "Document" drop-down, with their icons, in step with fastdocs on
// every opening and change), the Options dialog's OK and Cancel, and F1 opening the manual.
#include "core/db/connection.h"
#include "core/db/quick_docs.h"
#include "core/shell/lang.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_create.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "support/xdg_apps.h"
#include "ui/docs/class_list.h"
#include "ui/docs/cust_nd_form.h"
#include "ui/docs/doc_typs_form.h"
#include "ui/docs/nd_props_form.h"
#include "ui/docs/options_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/main/new_doc_commands.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Receives what the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to open, in call order; the F1 test counts these to check that each help
    // request reached the desktop once.
    QList<QUrl> urls;
public slots:
    // Registered through QDesktopServices::setUrlHandler with the slot name "open", so it must
    // stay a slot with this name and signature; the URL is only recorded, nothing is launched.
    void open(const QUrl &url) { urls.append(url); }
};

// A handler for the next Tdoc_typs: the class in that row, then OK.
void QueueClassChoice(int row)
{
    // The handler is taken by the next dialog the program runs, so this must be queued just before
    // the AddClick that opens the class list.
    MsgBox::QueueDialog([row](QDialog *d) {
        auto *c = static_cast<Tdoc_typs *>(d);
        // Preset to Rejected so that the returned result reads as a cancel unless Button1 really
        // accepts the dialog.
        c->setResult(QDialog::Rejected);
        // Rows index the class list in the order noted above the tests; for example, row 2 picks
        // OpenDocument Text and row 0 picks Excel Worksheet.
        c->ListBox1->setCurrentRow(row);
        c->Button1->click();
        return c->result();
    });
}

// A handler for the next Options dialog: does what work says, then presses OK (or Cancel).
void QueueOptions(const std::function<void(Toptions *)> &work, bool ok)
{
    // work runs while the Options dialog is up, so a QueueClassChoice made inside it is queued
    // after this handler is taken and reaches the class list that its AddClick opens.
    MsgBox::QueueDialog([work, ok](QDialog *d) {
        auto *o = static_cast<Toptions *>(d);
        o->setResult(QDialog::Rejected);
        // work may use QVERIFY or QCOMPARE; a failure returns only from work, so the button below
        // is still clicked and the dialog still closes.
        work(o);
        (ok ? o->Button1 : o->Button2)->click();
        // The result after the click tells the window whether OK accepted or Cancel left it
        // Rejected.
        return o->result();
    });
}

// Turns a menu into comparable strings, with a separator as "-", so a whole menu is checked with
// one QCOMPARE; "&New" with no quick documents gives {"&Folder", "&Document...", "-"}.
QStringList Texts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *a : actions)
        texts.append(a->isSeparator() ? u"-"_s : a->text());
    return texts;
}

} // namespace

// Each test opens its own window through OpenWindow; cleanup destroys it and clears the
// message-box hooks, so queued answers and recorded boxes never carry over between tests.
class TestMainFormNewDocs : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    // Shared by every window the fixture opens; OpenWindow(false) reloads it and points db_path at
    // dir_ to reopen the last database as a new run would.
    xRegValues settings_;
    std::unique_ptr<Tmain_form> form_;
    // Created in initTestCase and deleted in cleanupTestCase; the application it registers decides
    // which classes the new-document lists offer.
    XdgApps *apps_ = nullptr;
    // Folder of the most recent new database; only OpenWindow(false) reads it back.
    QString dir_;
    // Numbers each new database folder (db1, db2, …) so no two tests share one.
    int counter_ = 0;

    xDocDatabase &Db() { return form_->workspace().db(); }
    xMainActions &A() { return form_->actions(); }

    // A window on a new database (or the one in dir) with the folder "Inbox" selected.
    void OpenWindow(bool new_database = true)
    {
        if (new_database) {
            dir_ = scratch_.filePath(u"db%1"_s.arg(++counter_));
            // Without the preview no new document waits for LibreOffice to draw its first page.
            form_ = NewMainWindow(settings_, dir_, [](xRegValues &s) { s.Set(u"show_preview"_s, false); });
        } else {
            // The old window is destroyed before the new one opens the same folder.
            form_.reset();
            settings_.Load();
            // Set after Load, so the value just loaded cannot replace it.
            settings_.Set(u"db_path"_s, dir_);
            form_ = std::make_unique<Tmain_form>(settings_);
            form_->AdoptWindows(std::make_unique<AppWindows>());
        }
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QVERIFY(Db().IsOpen());
        // Only a new database gets the Inbox row with id 1; a reopened one already holds it from
        // its first opening.
        if (new_database)
            AddFolderRow(Db(), 1, -1, u"Inbox"_s);
        // Reloaded in both cases so node 1 can be found and made current; creating documents needs
        // a selected folder.
        form_->LoadFolderTree();
        form_->folders().TreeView1->setCurrentItem(FindFolderNode(form_->folders().TreeView1, 1));
    }

    // Reads one column of the doc_refs row for doc_id. The column name is pasted into the SQL
    // text, while the id is bound. With no matching row the QVariant is invalid, so toString()
    // gives an empty string and the comparison fails.
    QVariant EntryValue(int doc_id, const QString &column)
    {
        QSqlQuery q = Db().Link()->Exec(u"select "_s + column + u" from doc_refs where doc_id=?"_s, {doc_id});
        return q.next() ? q.value(0) : QVariant();
    }

    // The quick-document items of both menus, as captions.
    void CheckMenus(const QStringList &captions)
    {
        if (captions.isEmpty()) {
            // The arrow's menu says there are none instead of opening empty.
            QCOMPARE(Texts(A().f_docs->actions()), QStringList{kNoQuickDocuments.toString()});
            QVERIFY(!A().f_docs->actions().first()->isEnabled());
        } else {
            QCOMPARE(Texts(A().f_docs->actions()), captions);
        }
        // The three fixed items come first, so quick document i sits at index 3 + i in "&New" and
        // at i in the drop-down; with two captions, "&New" holds five actions.
        QCOMPARE(Texts(A().New1->actions()),
                 QStringList({u"&Folder"_s, u"&Document..."_s, u"-"_s}) + captions);
        // The stored rows must match the menus one to one and in the same order, tying the menus
        // to the database rather than to what the test queued.
        const QList<xQuickDoc> rows = LoadQuickDocumentRows(Db());
        QCOMPARE(rows.size(), captions.size());
        for (int i = 0; i < captions.size(); ++i) {
            // Each item shows its row's stored icon (a row without one its class's), in both menus.
            const QByteArray ico =
                rows[i].icon.isEmpty() ? ClassIcons(DocClassByProgId(rows[i].progid)).small : rows[i].icon;
            // Both sides are converted to ARGB32 so that the comparison is of pixels, not of
            // formats.
            const QImage stored = DecodeIco(ico).convertToFormat(QImage::Format_ARGB32);
            for (QAction *item : {A().f_docs->actions().at(i), A().New1->actions().at(3 + i)}) {
                QVERIFY(!item->icon().isNull());
                QCOMPARE(item->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                         stored);
            }
        }
    }

private slots:
    void initTestCase()
    {
        // Test mode sends standard locations to test folders, so settings and data stay apart from
        // the user's own.
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        // The desktop application registers four MIME types; createFromTheDialog expects exactly
        // four classes offered as a result.
        apps_ = new XdgApps;
        apps_->Add(u"fq-office"_s,
                   {u"application/vnd.oasis.opendocument.text"_s,
                    u"application/vnd.oasis.opendocument.spreadsheet"_s,
                    u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s,
                    u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s});
        // Message boxes then need no one to answer them; the tests read what they said from
        // MsgBox::Recorded.
        MsgBox::SetUnattended(true);
    }
    void cleanupTestCase() { delete apps_; }
    void cleanup()
    {
        // The window goes first, then the queued handlers and records; unattended mode is set
        // again because a test may change it.
        form_.reset();
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }

    void threeQuickDocumentsInBothMenus();
    void deletingTheOnlyOne();
    void sameClassTwice();
    void cancelKeepsAnAddition();
    void renameInPlace();
    void optionsOkAndCancel();
    void createFromTheDialog();
    void quickDocumentInOneClick();
    void noFolderSelected();
    void f1OpensTheManual();
};

// The classes the test's application handles, in the table's order: Excel Worksheet, PowerPoint
// Presentation, OpenDocument Text, OpenDocument Spreadsheet.

void TestMainFormNewDocs::threeQuickDocumentsInBothMenus()
{
    OpenWindow();
    CheckMenus({});
    QueueOptions(
        [](Toptions *o) {
            // Rows 0, 2 and 3 give Excel Worksheet, OpenDocument Text and OpenDocument
            // Spreadsheet; each choice is queued just before the AddClick whose class list takes
            // it.
            for (int row : {0, 2, 3}) {
                QueueClassChoice(row);
                o->AddClick();
            }
            QCOMPARE(o->q_list->topLevelItemCount(), 3);
        },
        true);
    // Runs the queued handler, which adds the three classes and then presses OK.
    A().Options1->trigger();
    const QStringList three{u"Excel Worksheet"_s, u"OpenDocument Text"_s, u"OpenDocument Spreadsheet"_s};
    CheckMenus(three);

    // Opening the database again builds the menus again, not once more on top.
    form_->OpenDatabase();
    // CheckMenus compares whole menus, so any item left over from the first build would fail it.
    CheckMenus(three);
    // And so does the next run of the program.
    OpenWindow(false);
    CheckMenus(three);
}

void TestMainFormNewDocs::deletingTheOnlyOne()
{
    OpenWindow();
    // Added straight to the database; the menus pick it up only when OpenDatabase below rebuilds
    // them.
    QVERIFY(AddQuickDocument(Db(), {u"Excel Worksheet"_s, u"Excel.Sheet.12"_s, {}}));
    form_->OpenDatabase();
    CheckMenus({u"Excel Worksheet"_s});
    QueueOptions(
        [](Toptions *o) {
            o->q_list->setCurrentItem(o->q_list->topLevelItem(0));
            // DeleteClick acts on the current item, which is why the only row is selected first.
            o->DeleteClick();
            QCOMPARE(o->q_list->topLevelItemCount(), 0);
        },
        true);
    A().Options1->trigger();
    CheckMenus({});
    // Only the three fixed items remain in "&New"; unlike the drop-down, it gets no placeholder.
    QCOMPARE(A().New1->actions().size(), 3);
}

void TestMainFormNewDocs::sameClassTwice()
{
    OpenWindow();
    QueueOptions(
        [](Toptions *o) {
            QueueClassChoice(0);
            o->AddClick();
            // The second choice of the same class raises one box naming the class, and the list
            // keeps a single item.
            QueueClassChoice(0);
            o->AddClick();
        },
        true);
    A().Options1->trigger();
    QCOMPARE(MsgBox::Recorded().size(), 1);
    // Checked against the language table and as literal text, so both the lookup and its English
    // wording are pinned.
    QCOMPARE(MsgBox::Recorded().first().text, u"Excel Worksheet\n"_s + LangString(1031));
    QCOMPARE(MsgBox::Recorded().first().text, u"Excel Worksheet\nalready exist"_s);
    CheckMenus({u"Excel Worksheet"_s});
}

void TestMainFormNewDocs::cancelKeepsAnAddition()
{
    OpenWindow();
    // The stored value from before the dialog, used to show that Cancel does not write the toggled
    // checkbox.
    const bool compression = settings_.AsBoolean(u"use_compression"_s);
    QueueOptions(
        [](Toptions *o) {
            o->CheckBox1->toggle();
            QueueClassChoice(1);
            o->AddClick();
        },
        false);
    A().Options1->trigger();
    // Cancel drops the checkbox change but not the added class: PowerPoint Presentation, row 1, is
    // in both menus.
    CheckMenus({u"PowerPoint Presentation"_s});
    QCOMPARE(settings_.AsBoolean(u"use_compression"_s), compression);
}

void TestMainFormNewDocs::renameInPlace()
{
    OpenWindow();
    QVERIFY(AddQuickDocument(Db(), {u"Excel Worksheet"_s, u"Excel.Sheet.12"_s, {}}));
    QVERIFY(AddQuickDocument(Db(), {u"OpenDocument Text"_s, u"LibreOffice.WriterDocument.1"_s, {}}));
    QueueOptions(
        [](Toptions *o) {
            // Shown and activated by hand because F2 and Return go to the focused widget as real
            // key events.
            o->show();
            o->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(o));
            o->q_list->setCurrentItem(o->q_list->topLevelItem(1));
            QTest::keyClick(o, Qt::Key_F2);
            auto *editor = o->q_list->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText(u"Letter"_s);
            QTest::keyClick(editor, Qt::Key_Return);
            // Once stored, the list is built again with its first item selected.
            QTRY_COMPARE(o->q_list->currentItem(), o->q_list->topLevelItem(0));
            QCOMPARE(o->q_list->topLevelItem(1)->text(0), u"Letter"_s);
            // The editor must be gone before RenameClick, or findChild below could return the old
            // one.
            QTRY_VERIFY(!o->q_list->findChild<QLineEdit *>());
            // A caption another quick document has is refused.
            o->q_list->setCurrentItem(o->q_list->topLevelItem(1));
            o->RenameClick();
            editor = o->q_list->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText(u"Excel Worksheet"_s);
            QTest::keyClick(editor, Qt::Key_Return);
            // The duplicate caption raises one box; the list is rebuilt and row 1 keeps Letter.
            QTRY_COMPARE(MsgBox::Recorded().size(), 1);
            QTRY_COMPARE(o->q_list->currentItem(), o->q_list->topLevelItem(0));
            QCOMPARE(o->q_list->topLevelItem(1)->text(0), u"Letter"_s);
            o->hide();
        },
        true);
    A().Options1->trigger();
    QCOMPARE(MsgBox::Recorded().first().text, u"Excel Worksheet\nalready exist"_s);
    CheckMenus({u"Excel Worksheet"_s, u"Letter"_s});
    // Renaming changes only the caption; the row keeps the progid it was added with.
    QCOMPARE(QuickDocumentClass(Db(), u"Letter"_s), u"LibreOffice.WriterDocument.1"_s);
}

void TestMainFormNewDocs::optionsOkAndCancel()
{
    OpenWindow();
    // Cancel writes nothing.
    QueueOptions(
        [](Toptions *o) {
            // Defaults in a fresh run: compression off, and Edit1 disabled until RadioButton2 is
            // clicked.
            QCOMPARE(o->CheckBox1->isChecked(), false);
            QVERIFY(o->RadioButton1->isChecked());
            QVERIFY(!o->Edit1->isEnabled());
            o->CheckBox1->setChecked(true);
            o->RadioButton2->click();
            QVERIFY(o->Edit1->isEnabled());
            o->Edit1->setText(u"/usr/bin/gimp"_s);
            o->SpinEdit1->setValue(42);
        },
        false);
    A().Options1->trigger();
    // After Cancel every stored value is its default, for example conn_timeout is still 10 and not
    // 42.
    QCOMPARE(settings_.AsBoolean(u"use_compression"_s), false);
    QCOMPARE(settings_.AsBoolean(u"img_sys_editor"_s), true);
    QCOMPARE(settings_.AsString(u"img_editor"_s), QString());
    QCOMPARE(settings_.AsInteger(u"conn_timeout"_s), 10);

    // OK writes every value and the window follows them; the next showing starts from them.
    QueueOptions(
        [](Toptions *o) {
            // The dialog starts from the stored values each time it is shown.
            QCOMPARE(o->CheckBox1->isChecked(), false); // the stored value again, not the cancelled one
            o->CheckBox1->setChecked(true);
            o->RadioButton2->click();
            o->Edit1->setText(u"/usr/bin/gimp"_s);
            o->SpinEdit1->setValue(42);
            o->CheckBox3->setChecked(false);
            o->CheckBox2->setChecked(false); // the hidden preview switch
            o->RadioButton4->setChecked(true);
        },
        true);
    A().Options1->trigger();
    QCOMPARE(settings_.AsBoolean(u"use_compression"_s), true);
    QVERIFY(form_->workspace().use_compression());
    QCOMPARE(settings_.AsBoolean(u"img_sys_editor"_s), false);
    QCOMPARE(settings_.AsString(u"img_editor"_s), u"/usr/bin/gimp"_s);
    QCOMPARE(settings_.AsInteger(u"conn_timeout"_s), 42);
    // The timeout also reaches the connection code at once; it is put back at the end of this
    // test.
    QCOMPARE(ConnectTimeout(), 42);
    QCOMPARE(settings_.AsBoolean(u"ocr_images"_s), false);
    QCOMPARE(settings_.AsBoolean(u"show_preview"_s), false);
    // RadioButton4 is stored as preview_size 1.
    QCOMPARE(settings_.AsInteger(u"preview_size"_s), 1);
    // Turning CheckBox2 off hides the preview panel and unchecks the menu toggle without a
    // restart.
    QVERIFY(form_->preview().preview_panel->isHidden());
    QVERIFY(!A().DocumentPreview1->isChecked());

    QueueOptions(
        [](Toptions *o) {
            QVERIFY(o->CheckBox1->isChecked());
            QVERIFY(o->RadioButton2->isChecked());
            QVERIFY(o->Edit1->isEnabled());
            QCOMPARE(o->Edit1->text(), u"/usr/bin/gimp"_s);
            QCOMPARE(o->SpinEdit1->value(), 42);
            QVERIFY(!o->CheckBox3->isChecked());
            QVERIFY(o->RadioButton4->isChecked());
            o->CheckBox2->setChecked(true);
        },
        true);
    A().Options1->trigger();
    // Turning the switch back on shows the panel again.
    QVERIFY(!form_->preview().preview_panel->isHidden());
    // ConnectTimeout is held outside the settings object, so it is reset by hand for the tests
    // that follow.
    SetConnectTimeout(kDefaultConnectTimeout);
}

void TestMainFormNewDocs::createFromTheDialog()
{
    OpenWindow();
    QVERIFY(A().Create->isEnabled());
    QVERIFY(A().Document1->isEnabled());
    int offered = 0;
    MsgBox::QueueDialog([&offered](QDialog *d) {
        auto *c = static_cast<Tcust_nd *>(d);
        c->setResult(QDialog::Rejected);
        offered = c->ListBox1->count();
        // Row 3 of the four offered classes is OpenDocument Spreadsheet; Budget becomes the
        // caption.
        c->ListBox1->setCurrentRow(3);
        c->Edit1->setText(u"Budget"_s);
        c->Memo1->setPlainText(u"for May"_s);
        c->Button1->click();
        return c->result();
    });
    A().Document1->trigger(); // "&Document..." runs the Create action
    QCOMPARE(offered, 4);
    QCOMPARE(MsgBox::Recorded().size(), 0);
    // The new document is left selected in the list, which is how its id is found.
    const int id = form_->docs().SelectedDocument();
    QVERIFY(id > 0);
    QCOMPARE(form_->docs().SelectedDocumentCaption(), u"Budget"_s);
    QCOMPARE(EntryValue(id, u"doc_type"_s).toString(), u"OpenDocument Spreadsheet"_s);
    // printable is 1 for this class, while the quick Excel document below stores 0.
    QCOMPARE(EntryValue(id, u"printable"_s).toInt(), 1);
    QVERIFY(A().Edit->isEnabled()); // ready to be edited in its application

    // The toolbar's Document button and the list's "&New document..." run the same dialog; Cancel stores
    // nothing.
    MsgBox::QueueDialog([](QDialog *) { return int(QDialog::Rejected); });
    A().SpeedButton2->click();
    MsgBox::QueueDialog([](QDialog *) { return int(QDialog::Rejected); });
    // Enabled directly so that the trigger reaches the command without its menu being shown.
    A().NewDocument2->setEnabled(true);
    A().NewDocument2->trigger();
    // Only Budget is stored, since both cancelled dialogs added nothing.
    QSqlQuery q = Db().Link()->Exec(u"select count(*) from doc"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestMainFormNewDocs::quickDocumentInOneClick()
{
    OpenWindow();
    QVERIFY(AddQuickDocument(Db(), {u"Excel Worksheet"_s, u"Excel.Sheet.12"_s, {}}));
    // Reopening rebuilds the menus with the new row; the folder is then selected again because a
    // document is created only in a selected folder.
    form_->OpenDatabase();
    form_->folders().TreeView1->setCurrentItem(FindFolderNode(form_->folders().TreeView1, 1));
    MsgBox::QueueDialog([](QDialog *d) {
        auto *p = static_cast<Tnd_props *>(d);
        p->Edit1->setText(u"Sales"_s);
        return int(QDialog::Accepted);
    });
    // The first drop-down item is the single quick document, Excel Worksheet.
    A().f_docs->actions().first()->trigger();
    const int id = form_->docs().SelectedDocument();
    QVERIFY(id > 0);
    QCOMPARE(EntryValue(id, u"doc_name"_s).toString(), u"Sales"_s);
    QCOMPARE(EntryValue(id, u"doc_type"_s).toString(), u"Excel Worksheet"_s);
    QCOMPARE(EntryValue(id, u"printable"_s).toInt(), 0);
    // Loading the stored object shows that it keeps the quick document's progid.
    QVERIFY(form_->workspace().store()->LoadDocument(id));
    QCOMPARE(form_->workspace().store()->object().ProgId(), u"Excel.Sheet.12"_s);

    // The same item of "&New".
    MsgBox::QueueDialog([](QDialog *) { return int(QDialog::Accepted); });
    // Index 3 is the first quick document in "&New", after &Folder, &Document... and the
    // separator; accepted unchanged, it gets the language table's default caption.
    A().New1->actions().at(3)->trigger();
    // The selection moves to the newer document, whose id is larger.
    QVERIFY(form_->docs().SelectedDocument() > id);
    QCOMPARE(form_->docs().SelectedDocumentCaption(), LangString(1014));
}

void TestMainFormNewDocs::noFolderSelected()
{
    OpenWindow();
    QVERIFY(AddQuickDocument(Db(), {u"Excel Worksheet"_s, u"Excel.Sheet.12"_s, {}}));
    form_->folders().TreeView1->setCurrentItem(form_->folders().TreeView1->topLevelItem(0)); // the root
    QVERIFY(!A().Create->isEnabled());
    // Both paths still run with the root selected, and each raises its own box, recorded in call
    // order.
    form_->QuickDocumentClick(u"Excel Worksheet"_s);
    form_->CreateExecute();
    QCOMPARE(MsgBox::Recorded().size(), 2);
    QCOMPARE(MsgBox::Recorded().at(0).caption, LangString(1001));
    QCOMPARE(MsgBox::Recorded().at(0).text, u"To create a new document, plese select a folder first."_s);
    QCOMPARE(MsgBox::Recorded().at(1).caption, u"Warning"_s);
    QCOMPARE(MsgBox::Recorded().at(1).text, u"You can not create document outside some foder"_s);
}

void TestMainFormNewDocs::f1OpensTheManual()
{
    // The manual where the package installs it: the program's data folder.
    const QString help = apps_->Path(u"none/Marlquent/Folioquell/help"_s);
    QDir().mkpath(help);
    const QString source = qEnvironmentVariable("FOLIOQUELL_SOURCE_DIR") + u"/docs/manual"_s;
    for (const QString &name : QDir(source).entryList(QDir::Files))
        QFile::copy(source + u'/' + name, help + u'/' + name);
    QCOMPARE(FindManualPage(u"index.html"_s), help + u"/index.html"_s);

    UrlCatcher catcher;
    // Every file URL goes to catcher.open instead of the desktop.
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    OpenWindow();
    QTest::keyClick(form_.get(), Qt::Key_F1);
    A().Content1->trigger();
    // F1 and Help Content each open index.html once, which gives two URLs.
    QCOMPARE(catcher.urls.size(), 2);
    for (const QUrl &url : catcher.urls)
        QCOMPARE(url, QUrl::fromLocalFile(help + u"/index.html"_s));

    // Without the manual the user is told where it was looked for.
    QDir(help).removeRecursively();
    A().Content1->trigger();
    // Without the manual no URL is opened; a box that mentions the manual is shown instead.
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QVERIFY(MsgBox::Recorded().first().text.contains(u"manual"_s));
    // Unset so that later code opens files through the desktop again.
    QDesktopServices::unsetUrlHandler(u"file"_s);
}

QTEST_MAIN(TestMainFormNewDocs)
#include "tst_main_form_new_docs.moc"
