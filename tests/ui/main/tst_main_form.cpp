// Main window: names, captions and hints of its commands, the layout it restores from the settings and
// records when it closes, toolbar captions, the document list views and the preview switch.
#include "core/db/db_link.h"
#include "core/db/schema.h"
#include "core/shell/lang.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/main_window_fixture.h"
#include "ui/db/db_types_form.h"
#include "ui/docs/doc_list_view.h"
#include "ui/main/app_windows.h"
#include "ui/main/main_form.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

using namespace Qt::StringLiterals;

using Values = QList<std::pair<QString, QVariant>>;
// Needed so Values can serve as a QTest data column in restoresLayout_data.
Q_DECLARE_METATYPE(Values)

namespace {

// Writes the settings file as a previous run would have left it.
void StoreSettings(const Values &values)
{
    // The file is removed first, so after Load only the given values are set and all others keep
    // their first-run state.
    QFile::remove(xRegValues::DefaultFilePath());
    xRegValues s;
    s.Load();
    for (const auto &[name, value] : values) {
        // The variant's type picks the setter; for example {u"ViewStyle"_s, 7} is stored as an
        // integer, and any type other than bool or int is stored as a string.
        if (value.typeId() == QMetaType::Bool)
            s.Set(name, value.toBool());
        else if (value.typeId() == QMetaType::Int)
            s.Set(name, value.toInt());
        else
            s.Set(name, value.toString());
    }
    // A failure here returns from this helper only; the test goes on but is already marked failed.
    QVERIFY(s.Save());
}

// A main window as start-up makes it: settings loaded, then the other windows.
struct Window
{
    // Declared before form, so it is destroyed after it; Destroy relies on destroying the form to
    // save the settings.
    xRegValues settings;
    std::unique_ptr<Tmain_form> form;

    Window()
    {
        settings.Load();
        form = std::make_unique<Tmain_form>(settings);
        // The other windows are handed over only after the form exists, in the order start-up
        // uses.
        form->AdoptWindows(std::make_unique<AppWindows>());
    }
    void Show()
    {
        form->show();
        // Waiting for exposure makes the geometry and splitter sizes checked by the tests real.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // Destroying the window saves the settings.
    void Destroy() { form.reset(); }
};

// Reads the settings file as the next run would, in a fresh instance unaffected by the window's
// own.
xRegValues Saved()
{
    xRegValues s;
    s.Load();
    return s;
}

// The two arrays run in parallel: kCaptions[i] is the caption of button kButtons[i], twelve of
// each.
const char *const kButtons[] = {"NewFolder",    "SpeedButton2", "SpeedButton9", "SpeedButton6",
                                "SpeedButton7", "Delbtn",       "SpeedButton4", "SpeedButton5",
                                "SpeedButton1", "SpeedButton8", "SpeedButton3", "SpeedListButton1"};
const char *const kCaptions[] = {"Folder", "Document", "Scan", "Import", "Export", "Delete",
                                 "Copy",   "Paste",    "Edit", "Print",  "Search", "Views"};

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The language path set here is the one languageFile restores after building its window.
        InitApplicationIdentity();
        SetLangPath(QString());
        MsgBox::SetUnattended(true);
    }
    // Removing the settings file after each test makes the next Window start as a first run unless
    // it stores values itself.
    void cleanup() { QFile::remove(xRegValues::DefaultFilePath()); }

    void commandNames_data();
    void commandNames();
    void restoresLayout_data();
    void restoresLayout();
    void buttonCaptionsToggle();
    void viewCommands();
    void previewSwitch();
    void closeRecordsLayoutAndNextRunRestoresIt();
    void exitSkipsCloseSteps();
    void firstActivation();
    void languageFile();
};

void TestMainForm::commandNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint"); // tool tip "|" status text; empty: not checked

    // The object name is also the row name, so a failing row names the object it looked for.
    const auto row = [](const char *name, const char *caption, const char *hint = "") {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(caption)
                            << QString::fromUtf8(hint);
    };
    // Actions.
    row("Export", "Export", "Export|Export a selected document to the file on a disk");
    row("Import", "Import", "Import|Import a document to the database from the file on a disk");
    row("Paste", "Paste", "Paste|Paste clipboard content to the new document");
    row("Create", "Create", "Create document|Create a new document in the selected folder");
    row("Edit", "Edit", "Edit document|Edit a selected document");
    row("Copy", "Copy", "Copy document|Copy a selected document to the clipboard");
    row("Properties", "Properties", "Properties|Show properies of the document");
    row("Scan", "Scan", "Acquire|Acquire Image from a scanner or Digital Camera");
    // Menu bar.
    row("New1", "&New");
    row("Folder1", "&Folder");
    row("Document1", "&Document...", "Create document|Create a new document in the selected folder");
    row("Importdocument1", "&Import...", "Import|Import a document to the database from the file on a disk");
    row("ImportWizard1", "I&mport Wizard...");
    row("Exportdocument1", "&Export...", "Export|Export a selected document to the file on a disk");
    row("prp", "&Properties...");
    row("Edit2", "Edit", "Edit document|Edit a selected document");
    row("Print1", "P&rint");
    row("Printersetup1", "Printer &setup...");
    row("Scan1", "Ac&quire...");
    row("SelectSource1", "Select Source...");
    row("Exit1", "E&xit");
    row("Copydocument1", "Copy", "Copy document|Copy a selected document to the clipboard");
    row("Copyreference1", "C&opy reference...");
    row("Pastedocument1", "&Paste as new document...");
    row("Delete2", "Delete");
    row("Search1", "&Search...");
    row("Options1", "&Options...");
    row("Language1", "Language");
    row("ButtonCaptions1", "&Button Captions");
    row("LargeIcons2", "&Large Icons");
    row("SmallIcons2", "&Small Icons");
    row("List2", "&List");
    row("Details2", "&Details");
    row("DocumentPreview1", "D&ocument Preview");
    row("Backup1", "Create &Backup...");
    row("Restore1", "&Restore Backup...");
    row("CreateNew1", "Create &New...");
    row("Location1", "&Open...");
    row("Pack1", "&Pack");
    row("ConfigurationWizard1", "Configuration &Wizard...");
    row("Information1", "&Information...");
    row("Content1", "Contents");
    row("Index1", "PVX Home Page");
    row("SendEmail1", "Send Email");
    row("About1", "&About PVX...");
    // Popup menus.
    row("New2", "&New Folder");
    row("Delete1", "&Delete Folder");
    row("SortbyName1", "Sort by Name");
    row("SetPassword1", "Set Password...");
    row("ChangePassword1", "Change Password...");
    row("LargeIcons1", "&Large Icons");
    row("SmallIcons1", "&Small Icons");
    row("List1", "&List");
    row("Details1", "&Details");
    row("NewDocument2", "&New document...");
    row("PasteDocument2", "&Paste as new document");
    row("Import2", "&Import...");
    row("EditDocument1", "&Edit document");
    row("copyref", "Copy &reference to...");
    row("Copy2", "Copy");
    row("dl", "De&lete");
    row("Export2", "E&xport...");
    row("Properties2", "P&roperties...");
    // Toolbar buttons.
    row("NewFolder", "Folder", "New Folder|Create a new folder");
    row("SpeedButton2", "Document", "New Document|Create a New Document in the selected folder");
    row("SpeedButton9", "Scan", "Acquire|Acquire Image from a scanner or Digital Camera");
    row("SpeedButton6", "Import", "Import Document|Import a Document from the file on a disk");
    row("SpeedButton7", "Export", "Export Document|Export a Document to the file on a disk");
    row("Delbtn", "Delete", "Delete|Delete selected Folder or Document");
    row("SpeedButton4", "Copy", "Copy Document|Copy a Document to the clipboard");
    row("SpeedButton5", "Paste", "Paste|Paste a New Document from the clipboard");
    row("SpeedButton1", "Edit", "Edit document|Edit a selected document");
    row("SpeedButton8", "Print", "Print Document|Print a selected Document");
    row("SpeedButton3", "Search", "Search|Search documents in the database");
    row("SpeedListButton1", "Views", "Views|Switch view mode");
    // Panes.
    row("Label5", "Preview");
    row("Label1", "  Search results");
    row("Button1", "x", "Close Search Results|Close Search Results");
}

void TestMainForm::commandNames()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);

    Window w;
    const QList<QObject *> found = w.form->findChildren<QObject *>(name);
    // findChildren searches the whole window, so a name used twice anywhere fails here.
    QCOMPARE(found.size(), 1); // each name once in the window
    QObject *o = found.first();
    QString text, tip, status;
    // Menus give their title; actions and buttons give text, tool tip and status tip; labels give
    // text. Any other type leaves text empty, so the caption check fails.
    if (auto *menu = qobject_cast<QMenu *>(o)) {
        text = menu->title();
    } else if (auto *a = qobject_cast<QAction *>(o)) {
        text = a->text();
        tip = a->toolTip();
        status = a->statusTip();
    } else if (auto *b = qobject_cast<QAbstractButton *>(o)) {
        text = b->text();
        tip = b->toolTip();
        status = b->statusTip();
    } else if (auto *l = qobject_cast<QLabel *>(o)) {
        text = l->text();
    }
    QCOMPARE(text, caption);
    if (!hint.isEmpty())
        QCOMPARE(tip + u'|' + status, hint);
}

void TestMainForm::restoresLayout_data()
{
    QTest::addColumn<Values>("stored");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("view");         // DocListView style, -1: none checked
    QTest::addColumn<int>("toolbar");      // toolbar height
    QTest::addColumn<QList<int>>("panes"); // left width, folder height, list height; 0: not checked

    // A first run gives 640 by 480 at the origin, large icons, the captioned 62-pixel toolbar and
    // a 104-pixel list pane.
    QTest::newRow("first run") << Values{} << QRect(0, 0, 640, 480) << 0 << 62 << QList<int>{0, 0, 104};
    // A left edge beyond the right one gives Left 0 and a negative width, which the minimum size bounds.
    QTest::newRow("left beyond right")
        << Values{{u"win_left"_s, 700}, {u"win_right"_s, 500}, {u"win_top"_s, 20}, {u"win_bot"_s, 420}}
        << QRect(0, 20, 320, 400) << 0 << 62 << QList<int>{0, 0, 0};
    // An unknown style checks no view item (view -1), and the icons widget stays current.
    QTest::newRow("ViewStyle 7 applies nothing")
        << Values{{u"ViewStyle"_s, 7}} << QRect(0, 0, 640, 480) << -1 << 62 << QList<int>{0, 0, 0};
    QTest::newRow("ViewStyle 3") << Values{{u"ViewStyle"_s, 3}} << QRect(0, 0, 640, 480) << 3 << 62
                                 << QList<int>{0, 0, 0};
    QTest::newRow("ButtonCaps 2 hides captions")
        << Values{{u"ButtonCaps"_s, 2}} << QRect(0, 0, 640, 480) << 0 << 52 << QList<int>{0, 0, 0};
    // Width and height come from right minus left and bottom minus top: 810 - 10 = 800 and 630 -
    // 30 = 600.
    QTest::newRow("pane sizes") << Values{{u"win_left"_s, 10},      {u"win_top"_s, 30},
                                          {u"win_right"_s, 810},    {u"win_bot"_s, 630},
                                          {u"left_panel_s"_s, 230}, {u"left_top_s"_s, 170},
                                          {u"right_top_s"_s, 190}}
                                << QRect(10, 30, 800, 600) << 0 << 62 << QList<int>{230, 170, 190};
    // Both 0 and a negative value leave the designed sizes, a 200-pixel left pane and a 104-pixel
    // list pane.
    QTest::newRow("pane sizes of 0 keep the design")
        << Values{{u"left_panel_s"_s, 0}, {u"right_top_s"_s, -5}} << QRect(0, 0, 640, 480) << 0 << 62
        << QList<int>{200, 0, 104};
}

void TestMainForm::restoresLayout()
{
    QFETCH(Values, stored);
    QFETCH(QRect, geometry);
    QFETCH(int, view);
    QFETCH(int, toolbar);
    QFETCH(QList<int>, panes);

    StoreSettings(stored);
    Window w;
    w.Show();
    Tmain_form &f = *w.form;

    QCOMPARE(QRect(f.x(), f.y(), f.width(), f.height()), geometry);
    QCOMPARE(f.actions().ToolBar1->height(), toolbar);
    // Captions are on exactly when the toolbar is 62 pixels tall; a 52-pixel toolbar means they
    // are hidden.
    QCOMPARE(f.actions().ButtonCaptions1->isChecked(), toolbar == 62);
    for (const char *name : kButtons)
        QCOMPARE(f.findChild<QToolButton *>(QLatin1String(name))->text().isEmpty(), toolbar != 62);

    // The menu-bar items (ending in 2) and the popup items (ending in 1) must both check only the
    // item at the stored style; with -1 neither menu checks any.
    QAction *const view_items[] = {f.actions().LargeIcons2, f.actions().SmallIcons2, f.actions().List2,
                                   f.actions().Details2};
    QAction *const popup_items[] = {f.actions().LargeIcons1, f.actions().SmallIcons1, f.actions().List1,
                                    f.actions().Details1};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(view_items[i]->isChecked(), i == view);
        QCOMPARE(popup_items[i]->isChecked(), i == view);
    }
    // Style 3, details, shows the list widget; every other style, 7 included, shows the icons
    // widget.
    if (view == 3)
        QCOMPARE(f.docs().docs_view->currentWidget(), f.docs().docs_list);
    else
        QCOMPARE(f.docs().docs_view->currentWidget(), f.docs().docs_view->icons());

    // A pane entry of 0 leaves that splitter unchecked.
    if (panes[0])
        QCOMPARE(FirstPaneSize(f.Splitter3), panes[0]);
    if (panes[1])
        QCOMPARE(FirstPaneSize(f.Splitter1), panes[1]);
    if (panes[2]) {
        QCOMPARE(FirstPaneSize(f.Splitter2), panes[2]);
        QCOMPARE(f.docs().xPanel4->height(), panes[2]);
    }
    // At start the search results pane is hidden, and so is Splitter4's first handle.
    QVERIFY(f.search().isHidden());
    QVERIFY(f.Splitter4->handle(1)->isHidden());
}

void TestMainForm::buttonCaptionsToggle()
{
    Window w;
    w.Show();
    Tmain_form &f = *w.form;
    // Two rounds show the toggle works repeatedly; each off state gives a 52-pixel toolbar, an
    // empty NewFolder caption and ButtonCaps 0.
    for (int round = 0; round < 2; ++round) {
        f.actions().ButtonCaptions1->trigger(); // off
        QCOMPARE(f.actions().ToolBar1->height(), 52);
        QVERIFY(f.actions().NewFolder->text().isEmpty());
        QCOMPARE(f.workspace().settings().AsInteger(u"ButtonCaps"_s), 0);
        f.actions().ButtonCaptions1->trigger(); // on
    }
    QCOMPARE(f.actions().ToolBar1->height(), 62);
    QVERIFY(f.actions().ButtonCaptions1->isChecked());
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        auto *b = f.findChild<QToolButton *>(QLatin1String(kButtons[i]));
        QCOMPARE(b->text(), QString::fromUtf8(kCaptions[i]));
        // With captions on, every toolbar button is 55 pixels tall.
        QCOMPARE(b->height(), 55);
    }
    // The toggle writes 1 for on and 0 for off, while restoresLayout shows that a stored 2 also
    // hides captions.
    QCOMPARE(f.workspace().settings().AsInteger(u"ButtonCaps"_s), 1);
}

void TestMainForm::viewCommands()
{
    Window w;
    w.Show();
    Tmain_form &f = *w.form;
    QAction *const view_items[] = {f.actions().LargeIcons2, f.actions().SmallIcons2, f.actions().List2,
                                   f.actions().Details2};
    QAction *const popup_items[] = {f.actions().LargeIcons1, f.actions().SmallIcons1, f.actions().List1,
                                    f.actions().Details1};

    // The Views button cycles large icons, small icons, list, details, large icons.
    for (int expected : {1, 2, 3, 0}) {
        f.actions().SpeedListButton1->click();
        QCOMPARE(int(f.docs().docs_view->viewStyle()), expected);
        QCOMPARE(f.workspace().settings().AsInteger(u"ViewStyle"_s), expected);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(view_items[i]->isChecked(), i == expected);
            QCOMPARE(popup_items[i]->isChecked(), i == expected);
        }
    }
    // A menu command checks its items in both menus, even when clicked twice.
    f.actions().Details2->trigger();
    // A second trigger of the same item leaves it checked instead of clearing it.
    f.actions().Details2->trigger();
    QVERIFY(f.actions().Details1->isChecked() && f.actions().Details2->isChecked());
    QCOMPARE(f.docs().docs_view->currentWidget(), f.docs().docs_list);
    f.actions().SmallIcons1->trigger();
    QVERIFY(f.actions().SmallIcons2->isChecked() && !f.actions().Details2->isChecked());
    // Small icons (style 1) show the icons widget in list mode.
    QCOMPARE(f.docs().docs_view->icons()->viewMode(), QListView::ListMode);
    QCOMPARE(f.workspace().settings().AsInteger(u"ViewStyle"_s), 1);

    // The details view shows the five columns, sorted by name at the start.
    const QAbstractItemModel *m = f.docs().docs_list->model();
    QCOMPARE(m->columnCount(), 5);
    // The "+" marks the name column as the starting sort column.
    const QStringList captions = {u"+ Name"_s, u"Type"_s, u"Size"_s, u"Created"_s, u"Modified"_s};
    // The designed widths, wider where a readable size or the locale's whole date needs it.
    const int widths[] = {140, 180, 80, 140, 140};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), captions.at(c));
        QVERIFY(f.docs().docs_list->columnWidth(c) >= widths[c]);
    }
    // Only the type column is expected at exactly its designed width; the others may grow.
    QCOMPARE(f.docs().docs_list->columnWidth(1), widths[1]);
}

void TestMainForm::previewSwitch()
{
    Window w;
    w.Show();
    Tmain_form &f = *w.form;
    QVERIFY(f.actions().DocumentPreview1->isChecked());

    f.actions().DocumentPreview1->trigger(); // off
    QVERIFY(!f.preview().ShowsPreview());
    QVERIFY(!f.workspace().settings().AsBoolean(u"show_preview"_s));
    QVERIFY(!f.preview().Label5->isVisible());
    QVERIFY(!f.preview().xPanel2->isVisible());
    // QTRY_VERIFY polls while running the event loop, because the handle is hidden only once
    // pending events are processed.
    QTRY_VERIFY(f.Splitter2->handle(1)->isHidden());
    QCOMPARE(f.docs().xPanel4->height(), f.Splitter2->height()); // the list fills the right pane

    f.actions().DocumentPreview1->trigger(); // on
    QTRY_VERIFY(f.preview().Label5->isVisible());
    QTRY_VERIFY(!f.Splitter2->handle(1)->isHidden());
    QVERIFY(f.preview().ShowsPreview());
    QVERIFY(f.workspace().settings().AsBoolean(u"show_preview"_s));
    // After switching back, the list pane is 204 pixels tall, not the 104 of a first run.
    QCOMPARE(FirstPaneSize(f.Splitter2), 204);
    QCOMPARE(f.docs().xPanel4->height(), 204);
}

void TestMainForm::closeRecordsLayoutAndNextRunRestoresIt()
{
    // The stored selection of 9 is expected back as 0 after close, while db_type 2 survives.
    StoreSettings({{u"db_type"_s, 2}, {u"sel_folder"_s, 9}, {u"sel_doc"_s, 9}});
    {
        Window w;
        w.Show();
        Tmain_form &f = *w.form;
        f.move(40, 50);
        f.resize(900, 700);
        // Processing pending events lets the move and resize take effect before the splitter sizes
        // are set.
        QTest::qWait(0);
        SetFirstPaneSize(f.Splitter3, 260);
        SetFirstPaneSize(f.Splitter1, 210);
        SetFirstPaneSize(f.Splitter2, 230);
        QVERIFY(f.close());
        QVERIFY(f.workspace().busy());
        w.Destroy();
    }
    xRegValues s = Saved();
    QCOMPARE(s.AsInteger(u"Maximized"_s), 0);
    QCOMPARE(s.AsInteger(u"win_left"_s), 40);
    QCOMPARE(s.AsInteger(u"win_top"_s), 50);
    // Right and bottom are saved as left plus width and top plus height: 40 + 900 = 940, 50 + 700
    // = 750.
    QCOMPARE(s.AsInteger(u"win_right"_s), 940);
    QCOMPARE(s.AsInteger(u"win_bot"_s), 750);
    QCOMPARE(s.AsInteger(u"left_panel_s"_s), 260);
    QCOMPARE(s.AsInteger(u"left_top_s"_s), 210);
    QCOMPARE(s.AsInteger(u"right_top_s"_s), 230);
    QCOMPARE(s.AsInteger(u"sel_folder"_s), 0); // nothing selected
    QCOMPARE(s.AsInteger(u"sel_doc"_s), 0);
    QCOMPARE(s.AsInteger(u"db_type"_s), 2); // the data source dialog holds the stored kind

    // A second window built from the saved file must come back at the same place and size with the
    // same panes.
    Window again;
    again.Show();
    Tmain_form &f = *again.form;
    QCOMPARE(QRect(f.x(), f.y(), f.width(), f.height()), QRect(40, 50, 900, 700));
    QCOMPARE(FirstPaneSize(f.Splitter3), 260);
    QCOMPARE(FirstPaneSize(f.Splitter1), 210);
    QCOMPARE(FirstPaneSize(f.Splitter2), 230);
}

void TestMainForm::exitSkipsCloseSteps()
{
    // The stored left and right edges must survive, since the move to 100 below must not be
    // recorded.
    StoreSettings({{u"win_left"_s, 5}, {u"win_right"_s, 705}});
    Window w;
    w.Show();
    w.form->move(100, 100);
    w.form->actions().Details2->trigger();
    w.form->actions().Exit1->trigger();
    QVERIFY(w.form->workspace().busy());
    // Destroying the window saves the settings, so ViewStyle 3 from Details2 is written while the
    // layout from the move is not.
    w.Destroy();

    xRegValues s = Saved();
    QCOMPARE(s.AsInteger(u"ViewStyle"_s), 3); // changed settings are saved
    QCOMPARE(s.AsInteger(u"win_left"_s), 5);  // the layout is not recorded
    QCOMPARE(s.AsInteger(u"win_right"_s), 705);
}

void TestMainForm::firstActivation()
{
    // Folder 5 is stored as selected; both folders inserted below have parent -1, and 'plain' (id
    // 5) must be chosen over 'other' (id 4).
    StoreSettings({{u"sel_folder"_s, 5}, {u"db_type"_s, 1}});
    // The tree is loaded from the default database at the first activation; the stored folder is
    // selected there.
    CreateDatabase(UserDataDir(), DataSourceType::Local);
    xDbLink::Local(UserDataDir())
        ->Exec(u"insert into folders (f_name, f_id, f_parent) values ('other', 4, -1)"_s);
    xDbLink::Local(UserDataDir())
        ->Exec(u"insert into folders (f_name, f_id, f_parent) values ('plain', 5, -1)"_s);
    Window w;
    Tmain_form &f = *w.form;

    w.Show();
    // The tree loads on the first activation, so the window must be active before the checks, and
    // QTRY waits for the load.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTRY_VERIFY(f.folders().TreeView1->currentItem());
    QCOMPARE(f.folders().TreeView1->currentItem()->text(0), u"plain"_s);

    QVERIFY(!f.workspace().busy());
    QVERIFY(!f.workspace().starting_up());
    // The data path is the user data directory with a trailing slash.
    QCOMPARE(f.workspace().settings().AsString(u"db_path"_s), UserDataDir() + u'/');
    QVERIFY(f.actions().Backup1->isEnabled());
    QVERIFY(f.actions().Restore1->isEnabled());
    // No document is selected, so every document command, the Export button and menu item
    // included, is off.
    for (QAction *a : {f.actions().Export, f.actions().Properties, f.actions().Edit, f.actions().Copy,
                       f.actions().Print1, f.actions().Copyreference1})
        QVERIFY(!a->isEnabled());
    QVERIFY(!f.actions().SpeedButton7->isEnabled());
    QVERIFY(!f.actions().Exportdocument1->isEnabled());
    // A folder is selected, so the folder commands are on.
    QVERIFY(f.actions().SpeedButton2->isEnabled());
    QVERIFY(f.actions().Delbtn->isEnabled());
    QVERIFY(f.windows()->db_types->RadioButton1->isChecked());
    QCOMPARE(f.windows()->db_types->Edit1->text(), QString()); // synced before the path was substituted

    QVERIFY(f.close());
    w.Destroy();
    // The folder selected after loading is written back on close.
    QCOMPARE(Saved().AsInteger(u"sel_folder"_s), 5);
}

void TestMainForm::languageFile()
{
    // The window's texts are addressed by the names above in the section of the window.
    QTemporaryDir dir;
    // Keys take the form main_form_<object>_caption or _hint in the [main_form] section, and the
    // columns key lists headers split by a backquote.
    const QString path = dir.filePath(u"pvx_rus.lng"_s);
    QFile lng(path);
    QVERIFY(lng.open(QIODevice::WriteOnly));
    lng.write("[main_form]\n"
              "main_form_Exit1_caption=Quit\n"
              "main_form_SpeedButton3_hint=Find|Find documents\n"
              "main_form_docs_list_columns=Title`Kind\n"
              "main_form_Label5_caption=Look\n");
    lng.close();
    // The language path is cleared again right after the window is built, and the checks still see
    // the translated texts, so they are read during construction.
    SetLangPath(path);
    ResetLanguageCache();
    Window w;
    SetLangPath(QString());
    ResetLanguageCache();
    Tmain_form &f = *w.form;
    QCOMPARE(f.actions().Exit1->text(), u"Quit"_s);
    // The hint "Find|Find documents" splits at the bar into the tool tip and the status text.
    QCOMPARE(f.actions().SpeedButton3->toolTip(), u"Find"_s);
    QCOMPARE(f.actions().SpeedButton3->statusTip(), u"Find documents"_s);
    QCOMPARE(f.docs().docs_list->model()->headerData(0, Qt::Horizontal).toString(), u"Title"_s);
    // The file names only two columns, so column 2 keeps its built-in "Size".
    QCOMPARE(f.docs().docs_list->model()->headerData(2, Qt::Horizontal).toString(), u"Size"_s);
    QCOMPARE(f.preview().Label5->text(), u"Look"_s);
}

QTEST_MAIN(TestMainForm)
#include "tst_main_form.moc"
