// The main window's commands: the actions of ActionList1, the menu bar, the popup menus, the toolbar and the
// status bar, each by its component name, and the enable states that follow the folder and the document.
#include "ui/main/main_actions.h"

#include "core/shell/lang.h"
#include "ui/main/event_hook.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/theme_icons.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Gives the action its component name as its object name and parents it to owner, which then owns
// it. The hint is passed on only when one is given.
QAction *NewAction(QObject *owner, const QString &name, const QString &caption, const QString &hint = {})
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(name);
    if (!hint.isEmpty())
        SetHint(a, hint);
    return a;
}

// The item is parented to the menu and appended, so the order of NewItem calls is the order of the
// menu's items.
QAction *NewItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = NewAction(menu, name, caption);
    menu->addAction(a);
    return a;
}

// A menu item or button that runs an action: it follows the action's enabled state and hint, and its
// caption too when it has none of its own.
void FollowAction(QAction *item, QAction *action, bool own_caption)
{
    // Copies the action's enabled state, tooltip and status tip to the item. It copies the caption
    // only when the item has none of its own. It runs once now and again on every change of the
    // action.
    const auto sync = [item, action, own_caption] {
        item->setEnabled(action->isEnabled());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
        if (!own_caption)
            item->setText(action->text());
    };
    sync();
    // Triggering the item triggers the action, so whatever is connected to the action runs.
    // Because the action is the context, the connection ends when the action is destroyed.
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    // The item is the context here, so the link ends when the item is deleted.
    QObject::connect(action, &QAction::changed, item, sync);
}

// The button counterpart never copies the caption. It copies the hints only when own_hint is
// false. For example, SpeedButton9 is built with no hint and takes Scan's "Acquire" hint this way.
void FollowAction(QToolButton *button, QAction *action, bool own_hint)
{
    const auto sync = [button, action, own_hint] {
        button->setEnabled(action->isEnabled());
        if (!own_hint) {
            button->setToolTip(action->toolTip());
            button->setStatusTip(action->statusTip());
        }
    };
    sync();
    // The button's click triggers the action, the same way as a menu item does.
    QObject::connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
    QObject::connect(action, &QAction::changed, button, sync);
}

// Qt's arrow for the buttons that do not fit unfolds the toolbar over the window, or, where that does not
// fit, opens a menu that leaves out buttons (every one here is a widget of its own) and is disabled then.
// Here it always opens a menu of the hidden buttons, each doing what its button does (a button with a menu
// brings that menu along). The arrow's presses are taken before Qt sees them; the toolbar's layout switches
// the arrow's own mode as the window is resized.
QMenu *MenuForHiddenButtons(QToolBar *bar)
{
    // The arrow is found by the object name Qt gives the toolbar's extension button. When the
    // toolbar has no such direct child, nothing is hooked and null is returned.
    auto *arrow = bar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s, Qt::FindDirectChildrenOnly);
    if (!arrow)
        return nullptr;
    auto *menu = new QMenu(bar);
    menu->setObjectName(u"ToolBar1Overflow"_s);
    // The menu is rebuilt before each showing, because which buttons are hidden depends on the
    // window's width at that moment.
    QObject::connect(menu, &QMenu::aboutToShow, bar, [bar, menu] {
        menu->clear();
        // clear() removes the actions, but the submenus made by addMenu are child menus of this
        // menu. Deleting them here keeps them from piling up with each opening.
        qDeleteAll(menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
        for (QAction *a : bar->actions()) {
            if (a->isSeparator()) {
                // A separator is added only after a real item and never twice in a row. Buttons
                // that fit leave no empty groups behind.
                if (!menu->isEmpty() && !menu->actions().constLast()->isSeparator())
                    menu->addSeparator();
                continue;
            }
            auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            // Buttons still shown on the bar are skipped, and so are items whose action is hidden.
            // Only the buttons the layout pushed out remain.
            if (!b || b->isVisible() || !a->isVisible())
                continue;
            // Without captions the button's hint names it.
            const QString text = b->text().isEmpty() ? b->toolTip() : b->text();
            QAction *item = nullptr;
            // A button with its own menu becomes a submenu. Its first item clicks the button;
            // after a separator come that menu's own actions, the same action objects, added
            // rather than copied. For example, the Views button brings PopupMenu1's four view
            // modes along.
            if (QMenu *own = b->menu()) {
                QMenu *sub = menu->addMenu(b->icon(), text);
                item = sub->addAction(b->icon(), text);
                if (!own->isEmpty())
                    sub->addSeparator();
                sub->addActions(own->actions());
                // The submenu stays open to the user when the button is disabled but its menu has
                // entries. Those entries keep their own enabled states.
                sub->menuAction()->setEnabled(b->isEnabled() || !own->isEmpty());
            } else {
                item = menu->addAction(b->icon(), text);
            }
            item->setEnabled(b->isEnabled());
            item->setStatusTip(b->statusTip());
            // Clicking the button runs the same path as a real click, including the action it
            // follows through FollowAction.
            QObject::connect(item, &QAction::triggered, b, &QToolButton::click);
        }
        // This drops a trailing separator left by a group whose buttons all fit on the bar.
        // Deleting the action removes it from the menu.
        if (!menu->isEmpty() && menu->actions().constLast()->isSeparator())
            delete menu->actions().constLast();
    });
    new xEventHook(arrow, [arrow, menu](QEvent *e) {
        switch (e->type()) {
        case QEvent::EnabledChange:
            // When Qt disables the arrow, it is enabled again on the next pass of the event loop
            // rather than inside this change event. This keeps the arrow clickable.
            if (!arrow->isEnabled())
                QTimer::singleShot(0, arrow, [arrow] { arrow->setEnabled(true); });
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Only the left button opens the menu; other buttons fall through to the arrow's
            // normal handling.
            if (static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
                return false;
            // The menu opens just below the arrow's bottom-left corner, mapped to screen
            // coordinates.
            menu->popup(arrow->mapToGlobal(QPoint(0, arrow->height())));
            return true;
        case QEvent::MouseButtonRelease:
            // The left release is taken as well, so the arrow never receives a release without its
            // press.
            return static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
        default:
            return false;
        }
    });
    return menu;
}

} // namespace

// Creates the eight commands shared by menus, toolbar and popups, all owned by the window. They
// must exist before BuildMenus and BuildToolBar, which link items and buttons to them.
void xMainActions::BuildActions()
{
    // ActionList1: commands shared by menus, buttons and the context menu.
    Export = NewAction(window_, u"Export"_s, u"Export"_s,
                       u"Export|Export a selected document to the file on a disk"_s);
    Import = NewAction(window_, u"Import"_s, u"Import"_s,
                       u"Import|Import a document to the database from the file on a disk"_s);
    Paste =
        NewAction(window_, u"Paste"_s, u"Paste"_s, u"Paste|Paste clipboard content to the new document"_s);
    Create = NewAction(window_, u"Create"_s, u"Create"_s,
                       u"Create document|Create a new document in the selected folder"_s);
    Edit = NewAction(window_, u"Edit"_s, u"Edit"_s, u"Edit document|Edit a selected document"_s);
    Copy = NewAction(window_, u"Copy"_s, u"Copy"_s,
                     u"Copy document|Copy a selected document to the clipboard"_s);
    Properties =
        NewAction(window_, u"Properties"_s, u"Properties"_s, u"Properties|Show properies of the document"_s);
    Scan =
        NewAction(window_, u"Scan"_s, u"Scan"_s, u"Acquire|Acquire Image from a scanner or Digital Camera"_s);
    // They stay disabled until the Set*CommandsEnabled calls react to a database, a folder or a
    // document.
    for (QAction *a : {Export, Import, Paste, Create, Edit, Copy, Properties, Scan})
        a->setEnabled(false);
}

// Builds the menu bar in display order. It needs the actions from BuildActions, because
// FollowAction reads their state at once.
void xMainActions::BuildMenus()
{
    QMenuBar *bar = window_->menuBar();
    bar->setObjectName(u"MainMenu1"_s);

    QMenu *doc_menu = bar->addMenu(u"&Document"_s);
    doc_menu->setObjectName(u"Document2"_s);
    New1 = doc_menu->addMenu(u"&New"_s);
    New1->setObjectName(u"New1"_s);
    Folder1 = NewItem(New1, u"Folder1"_s, u"&Folder"_s);
    Document1 = NewItem(New1, u"Document1"_s, u"&Document..."_s);
    // With its own caption, Document1 keeps "&Document..." but takes Create's enabled state and
    // hint.
    FollowAction(Document1, Create, true);
    New1->addSeparator(); // the quick documents follow it
    Importdocument1 = NewItem(doc_menu, u"Importdocument1"_s, u"&Import..."_s);
    FollowAction(Importdocument1, Import, true);
    ImportWizard1 = NewItem(doc_menu, u"ImportWizard1"_s, u"I&mport Wizard..."_s);
    Exportdocument1 = NewItem(doc_menu, u"Exportdocument1"_s, u"&Export..."_s);
    FollowAction(Exportdocument1, Export, true);
    doc_menu->addSeparator();
    prp = NewItem(doc_menu, u"prp"_s, u"&Properties..."_s);
    FollowAction(prp, Properties, true);
    // Edit2 is created without a caption and takes Edit's text ("Edit") through FollowAction.
    Edit2 = NewItem(doc_menu, u"Edit2"_s, QString());
    FollowAction(Edit2, Edit, false);
    doc_menu->addSeparator();
    Print1 = NewItem(doc_menu, u"Print1"_s, u"P&rint"_s);
    Printersetup1 = NewItem(doc_menu, u"Printersetup1"_s, u"Printer &setup..."_s);
    doc_menu->addSeparator();
    Scan1 = NewItem(doc_menu, u"Scan1"_s, u"Ac&quire..."_s);
    SelectSource1 = NewItem(doc_menu, u"SelectSource1"_s, u"Select Source..."_s);
    // Beyond acquiring one page: every page of the feeder (or page after page) as one PDF document.
    ScanToPdf1 = NewItem(doc_menu, u"ScanToPdf1"_s, u"Scan to &PDF..."_s);
    doc_menu->addSeparator();
    Exit1 = NewItem(doc_menu, u"Exit1"_s, u"E&xit"_s);

    QMenu *edit_menu = bar->addMenu(u"&Edit"_s);
    edit_menu->setObjectName(u"Edit1"_s);
    Copydocument1 = NewItem(edit_menu, u"Copydocument1"_s, QString());
    FollowAction(Copydocument1, Copy, false);
    Copyreference1 = NewItem(edit_menu, u"Copyreference1"_s, u"C&opy reference..."_s);
    Pastedocument1 = NewItem(edit_menu, u"Pastedocument1"_s, u"&Paste as new document..."_s);
    FollowAction(Pastedocument1, Paste, true);
    edit_menu->addSeparator();
    Delete2 = NewItem(edit_menu, u"Delete2"_s, u"Delete"_s);
    edit_menu->addSeparator();
    Search1 = NewItem(edit_menu, u"Search1"_s, u"&Search..."_s);
    edit_menu->addSeparator();
    Options1 = NewItem(edit_menu, u"Options1"_s, u"&Options..."_s);

    QMenu *view_menu = bar->addMenu(u"&View"_s);
    view_menu->setObjectName(u"View1"_s);
    Language1 = NewItem(view_menu, u"Language1"_s, u"Language"_s);
    Language1->setVisible(false); // no language is offered at run time
    view_menu->addSeparator()->setVisible(false);
    ButtonCaptions1 = NewItem(view_menu, u"ButtonCaptions1"_s, u"&Button Captions"_s);
    ButtonCaptions1->setCheckable(true);
    view_menu->addSeparator();
    LargeIcons2 = NewItem(view_menu, u"LargeIcons2"_s, u"&Large Icons"_s);
    SmallIcons2 = NewItem(view_menu, u"SmallIcons2"_s, u"&Small Icons"_s);
    List2 = NewItem(view_menu, u"List2"_s, u"&List"_s);
    Details2 = NewItem(view_menu, u"Details2"_s, u"&Details"_s);
    view_menu->addSeparator();
    DocumentPreview1 = NewItem(view_menu, u"DocumentPreview1"_s, u"D&ocument Preview"_s);
    DocumentPreview1->setCheckable(true);

    QMenu *db_menu = bar->addMenu(u"D&atabase"_s);
    db_menu->setObjectName(u"Database1"_s);
    Backup1 = NewItem(db_menu, u"Backup1"_s, u"Create &Backup..."_s);
    Restore1 = NewItem(db_menu, u"Restore1"_s, u"&Restore Backup..."_s);
    db_menu->addSeparator();
    CreateNew1 = NewItem(db_menu, u"CreateNew1"_s, u"Create &New..."_s);
    Location1 = NewItem(db_menu, u"Location1"_s, u"&Open..."_s);
    Pack1 = NewItem(db_menu, u"Pack1"_s, u"&Pack"_s);
    db_menu->addSeparator();
    ConfigurationWizard1 = NewItem(db_menu, u"ConfigurationWizard1"_s, u"Configuration &Wizard..."_s);
    Information1 = NewItem(db_menu, u"Information1"_s, u"&Information..."_s);

    QMenu *help_menu = bar->addMenu(u"&Help"_s);
    help_menu->setObjectName(u"Help1"_s);
    Content1 = NewItem(help_menu, u"Content1"_s, u"Contents"_s);
    Index1 = NewItem(help_menu, u"Index1"_s, u"PVX Home Page"_s);
    SendEmail1 = NewItem(help_menu, u"SendEmail1"_s, u"Send Email"_s);
    help_menu->addSeparator();
    About1 = NewItem(help_menu, u"About1"_s, u"&About PVX..."_s);

    // These commands start disabled; the Set*CommandsEnabled methods turn on the ones they cover.
    for (QAction *a : {Folder1, ImportWizard1, Print1, Scan1, SelectSource1, ScanToPdf1, Copyreference1,
                       Delete2, Search1, Options1, Backup1, Restore1, Pack1, Information1})
        a->setEnabled(false);
    // The New submenu is enabled as a whole through its menu action, by SetFolderCommandsEnabled.
    New1->menuAction()->setEnabled(false);

    // The view items are checkable but not grouped. CheckViewStyle keeps exactly one checked when
    // it is given a style from 0 to 3.
    for (QAction *a : {LargeIcons2, SmallIcons2, List2, Details2})
        a->setCheckable(true);

    // The keys of the commands a user reaches for first. Copy and Paste act on documents while the list or
    // the tree has the focus; the notes keep Ctrl+C and Ctrl+V for their text.
    Search1->setShortcut(QKeySequence::Find);
    Copy->setShortcut(QKeySequence::Copy);
    Paste->setShortcut(QKeySequence::Paste);
    // Copy and Paste are in no menu, so they must be added to the window for their keys to work.
    // Search1 is added too, so that Ctrl+F works with the Edit menu closed.
    for (QAction *a : {Search1, Copy, Paste}) {
        a->setShortcutContext(Qt::WindowShortcut);
        window_->addAction(a);
    }
    // The Edit menu shows the keys: its Copy and Paste items name the actions' keys (their own shortcuts
    // act only inside the open menu, so the window's stay unambiguous); Delete is the Edit menu's own key,
    // which the folder tree, the list and the results take for themselves while they have the focus.
    Copydocument1->setShortcut(QKeySequence::Copy);
    Pastedocument1->setShortcut(QKeySequence::Paste);
    for (QAction *a : {Copydocument1, Pastedocument1})
        a->setShortcutContext(Qt::WidgetShortcut);
    // With a window-wide context, the Delete key runs Delete2 from anywhere in the window. The
    // exception is widgets that take the key for themselves.
    Delete2->setShortcut(QKeySequence::Delete);
    Delete2->setShortcutContext(Qt::WindowShortcut);

    // F1 anywhere in the window opens the manual.
    HelpKey = new QAction(window_);
    HelpKey->setShortcut(QKeySequence::HelpContents);
    HelpKey->setShortcutContext(Qt::WindowShortcut);
    // HelpKey has no caption and is in no menu. Adding it to the window is what makes its F1
    // shortcut live.
    window_->addAction(HelpKey);
}

// Builds the context menus and the toolbar's drop-down menus. It must run before BuildToolBar,
// which attaches f_docs and PopupMenu1 to buttons.
void xMainActions::BuildPopupMenus()
{
    // f_docs is created empty here and becomes the Document button's drop-down.
    f_docs = new QMenu(window_);
    f_docs->setObjectName(u"f_docs"_s);

    PopupMenu1 = new QMenu(window_);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    // The items go in the same order as the View menu's, because CheckViewStyle pairs both lists
    // by index.
    LargeIcons1 = NewItem(PopupMenu1, u"LargeIcons1"_s, u"&Large Icons"_s);
    SmallIcons1 = NewItem(PopupMenu1, u"SmallIcons1"_s, u"&Small Icons"_s);
    List1 = NewItem(PopupMenu1, u"List1"_s, u"&List"_s);
    Details1 = NewItem(PopupMenu1, u"Details1"_s, u"&Details"_s);
    for (QAction *a : {LargeIcons1, SmallIcons1, List1, Details1})
        a->setCheckable(true);

    fold_menu = new QMenu(window_);
    fold_menu->setObjectName(u"fold_menu"_s);
    New2 = NewItem(fold_menu, u"New2"_s, u"&New Folder"_s);
    Delete1 = NewItem(fold_menu, u"Delete1"_s, u"&Delete Folder"_s);
    fold_menu->addSeparator();
    SortbyName1 = NewItem(fold_menu, u"SortbyName1"_s, u"Sort by Name"_s);
    SortbyName1->setCheckable(true);
    fold_menu->addSeparator();
    SetPassword1 = NewItem(fold_menu, u"SetPassword1"_s, u"Set Password..."_s);
    ChangePassword1 = NewItem(fold_menu, u"ChangePassword1"_s, u"Change Password..."_s);
    // The folder password commands exist but are never offered.
    SetPassword1->setVisible(false);
    ChangePassword1->setVisible(false);
    for (QAction *a : {New2, Delete1, SortbyName1})
        a->setEnabled(false);

    PopupMenu2 = new QMenu(window_);
    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    NewDocument2 = NewItem(PopupMenu2, u"NewDocument2"_s, u"&New document..."_s);
    PasteDocument2 = NewItem(PopupMenu2, u"PasteDocument2"_s, u"&Paste as new document"_s);
    Import2 = NewItem(PopupMenu2, u"Import2"_s, u"&Import..."_s);
    PopupMenu2->addSeparator();
    EditDocument1 = NewItem(PopupMenu2, u"EditDocument1"_s, u"&Edit document"_s);
    copyref = NewItem(PopupMenu2, u"copyref"_s, u"Copy &reference to..."_s);
    // Copy2 has no caption of its own and follows Copy's text.
    Copy2 = NewItem(PopupMenu2, u"Copy2"_s, QString());
    FollowAction(Copy2, Copy, false);
    dl = NewItem(PopupMenu2, u"dl"_s, u"De&lete"_s);
    Export2 = NewItem(PopupMenu2, u"Export2"_s, u"E&xport..."_s);
    Properties2 = NewItem(PopupMenu2, u"Properties2"_s, u"P&roperties..."_s);
    // Only for the search results: the hit selected in its folder.
    ShowInFolder1 = NewItem(PopupMenu2, u"ShowInFolder1"_s, u"Show in &folder"_s);
    ShowInFolder1->setVisible(false);
    // The document popup's commands start disabled, like the document commands in the menu bar.
    for (QAction *a :
         {NewDocument2, PasteDocument2, Import2, EditDocument1, copyref, dl, Export2, Properties2})
        a->setEnabled(false);
}

// Builds the fixed, non-floating toolbar of widget buttons and the status bar. It uses f_docs and
// PopupMenu1, so it runs after BuildPopupMenus.
void xMainActions::BuildToolBar()
{
    ToolBar1 = new QToolBar(window_);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(22, 22)); // the size the icon sets draw toolbar icons at
    // With its toggle action disabled, the toolbar cannot be hidden from the window's context
    // menu.
    ToolBar1->toggleViewAction()->setEnabled(false);
    // Captioned buttons are 55 high in a 62-high bar. Without captions ApplyButtonCaptions uses 45
    // and 52, keeping the same 7 pixels between button and bar.
    ToolBar1->setFixedHeight(62);
    window_->addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Each button is added as a widget, not as an action. This is why the overflow menu below has
    // to be rebuilt by hand.
    const auto button = [this](const QString &name, const QString &caption, const QIcon &icon,
                               const QString &hint) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setText(caption);
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(52);
        b->setFixedHeight(55);
        if (!hint.isEmpty())
            SetHint(b, hint);
        ToolBar1->addWidget(b);
        return b;
    };

    NewFolder =
        button(u"NewFolder"_s, u"Folder"_s, ThemeIcon(u"folder-new"_s), u"New Folder|Create a new folder"_s);
    SpeedButton2 = button(u"SpeedButton2"_s, u"Document"_s, ThemeIcon(u"document-new"_s),
                          u"New Document|Create a New Document in the selected folder"_s);
    // In MenuButtonPopup mode a click on the body runs the button and a click on its arrow opens
    // f_docs.
    SpeedButton2->setPopupMode(QToolButton::MenuButtonPopup);
    SpeedButton2->setMenu(f_docs);
    SpeedButton9 = button(u"SpeedButton9"_s, u"Scan"_s, ThemeIcon(u"document-scan"_s), {});
    FollowAction(SpeedButton9, Scan, false);
    SpeedButton6 = button(u"SpeedButton6"_s, u"Import"_s, ThemeIcon(u"document-import"_s),
                          u"Import Document|Import a Document from the file on a disk"_s);
    // Passing true keeps the button's own Import hint while its enabled state follows the Import
    // action.
    FollowAction(SpeedButton6, Import, true);
    SpeedButton7 = button(u"SpeedButton7"_s, u"Export"_s, ThemeIcon(u"document-export"_s),
                          u"Export Document|Export a Document to the file on a disk"_s);
    FollowAction(SpeedButton7, Export, true);
    ToolBar1->addSeparator();
    Delbtn = button(u"Delbtn"_s, u"Delete"_s, ThemeIcon(u"edit-delete"_s),
                    u"Delete|Delete selected Folder or Document"_s);
    SpeedButton4 = button(u"SpeedButton4"_s, u"Copy"_s, ThemeIcon(u"edit-copy"_s),
                          u"Copy Document|Copy a Document to the clipboard"_s);
    FollowAction(SpeedButton4, Copy, true);
    SpeedButton5 = button(u"SpeedButton5"_s, u"Paste"_s, ThemeIcon(u"edit-paste"_s),
                          u"Paste|Paste a New Document from the clipboard"_s);
    FollowAction(SpeedButton5, Paste, true);
    SpeedButton1 = button(u"SpeedButton1"_s, u"Edit"_s, ThemeIcon(u"document-edit"_s), {});
    // SpeedButton1 has no hint of its own, so it takes Edit's tooltip and status tip.
    FollowAction(SpeedButton1, Edit, false);
    SpeedButton8 = button(u"SpeedButton8"_s, u"Print"_s, ThemeIcon(u"document-print"_s),
                          u"Print Document|Print a selected Document"_s);
    ToolBar1->addSeparator();
    SpeedButton3 = button(u"SpeedButton3"_s, u"Search"_s, ThemeIcon(u"edit-find"_s),
                          u"Search|Search documents in the database"_s);
    SpeedListButton1 = button(u"SpeedListButton1"_s, u"Views"_s, ThemeIcon(u"view-list-icons"_s),
                              u"Views|Switch view mode"_s);
    SpeedListButton1->setPopupMode(QToolButton::MenuButtonPopup);
    SpeedListButton1->setMenu(PopupMenu1);
    // The overflow menu is hooked after every button exists. FitButtonWidths then sets each
    // button's minimum width from its caption.
    ToolBar1Overflow = MenuForHiddenButtons(ToolBar1);
    FitButtonWidths();

    // These buttons start disabled; the SetFolder/SetDatabase/SetDocument methods enable them.
    for (QToolButton *b : {NewFolder, SpeedButton2, Delbtn, SpeedButton8, SpeedButton3})
        b->setEnabled(false);

    StatusBar1 = window_->statusBar();
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName(u"StatusPanel0"_s);
    // A stretch of 1 lets the status label take the bar's free width.
    StatusBar1->addWidget(StatusPanel, 1);
}

// Sets the icons of every action and menu item, by freedesktop name. It needs all the build steps
// done, because each pointer in the table is dereferenced.
void xMainActions::SetMenuIcons()
{
    // Freedesktop names; ThemeIcon draws them from the user's theme or the built-in set. Check-mark items
    // (captions, preview, sort) keep their check box instead of an icon.
    const std::pair<QAction *, const char16_t *> icons[] = {
        {Export, u"document-export"},
        {Import, u"document-import"},
        {Paste, u"edit-paste"},
        {Create, u"document-new"},
        {Edit, u"document-edit"},
        {Copy, u"edit-copy"},
        {Properties, u"document-properties"},
        {Scan, u"document-scan"},
        {Folder1, u"folder-new"},
        {Document1, u"document-new"},
        {Importdocument1, u"document-import"},
        {ImportWizard1, u"tools-wizard"},
        {Exportdocument1, u"document-export"},
        {prp, u"document-properties"},
        {Edit2, u"document-edit"},
        {Print1, u"document-print"},
        {Printersetup1, u"printer"},
        {Scan1, u"document-scan"},
        {SelectSource1, u"scanner"},
        {ScanToPdf1, u"application-pdf"},
        {Exit1, u"application-exit"},
        {Copydocument1, u"edit-copy"},
        {Copyreference1, u"edit-link"},
        {Pastedocument1, u"edit-paste"},
        {Delete2, u"edit-delete"},
        {Search1, u"edit-find"},
        {Options1, u"configure"},
        {Language1, u"preferences-desktop-locale"},
        {LargeIcons2, u"view-list-icons"},
        {SmallIcons2, u"view-grid"},
        {List2, u"view-list-text"},
        {Details2, u"view-list-details"},
        {Backup1, u"backup"},
        {Restore1, u"document-revert"},
        {CreateNew1, u"document-new"},
        {Location1, u"document-open"},
        {Pack1, u"package"},
        {ConfigurationWizard1, u"tools-wizard"},
        {Information1, u"dialog-information"},
        {Content1, u"help-contents"},
        {Index1, u"go-home"},
        {SendEmail1, u"mail-send"},
        {About1, u"help-about"},
        {New2, u"folder-new"},
        {Delete1, u"edit-delete"},
        {SetPassword1, u"object-locked"},
        {ChangePassword1, u"object-locked"},
        {LargeIcons1, u"view-list-icons"},
        {SmallIcons1, u"view-grid"},
        {List1, u"view-list-text"},
        {Details1, u"view-list-details"},
        {NewDocument2, u"document-new"},
        {PasteDocument2, u"edit-paste"},
        {Import2, u"document-import"},
        {EditDocument1, u"document-edit"},
        {copyref, u"edit-link"},
        {Copy2, u"edit-copy"},
        {dl, u"edit-delete"},
        {Export2, u"document-export"},
        {Properties2, u"document-properties"},
        {ShowInFolder1, u"folder-open"},
    };
    for (const auto &[action, name] : icons)
        action->setIcon(ThemeIcon(QString::fromUtf16(name)));
    // New1 is a QMenu, so its icon goes on the menu action that shows it in the Document menu.
    New1->menuAction()->setIcon(ThemeIcon(u"document-new"_s));
}

// The build order matters. Actions come before the menus that follow them, and the popups before
// the toolbar that uses them as button menus; icons come last.
xMainActions::xMainActions(QMainWindow *window) : window_(window)
{
    BuildActions();
    BuildMenus();
    BuildPopupMenus();
    BuildToolBar();
    SetMenuIcons();
}

void xMainActions::SetDocumentCommandsEnabled(bool on, bool single)
{
    // For example, two selected documents give on true and single false. Export, Properties, Copy
    // and Copy reference are enabled, while Edit, Print1 and the Print button are disabled.
    for (QAction *a : {Export, Properties, Copy, Copyreference1})
        a->setEnabled(on);
    // Editing and printing take one document at a time.
    for (QAction *a : {Edit, Print1})
        a->setEnabled(on && single);
    SpeedButton8->setEnabled(on && single);
    // This runs last, so read-only mode overrides whatever was just enabled.
    KeepReadOnly();
}

void xMainActions::SetFolderCommandsEnabled(bool on)
{
    SpeedButton2->setEnabled(on);
    Delbtn->setEnabled(on);
    New1->menuAction()->setEnabled(on);
    for (QAction *a : {Create, Scan, Import, Scan1, ScanToPdf1, Delete2})
        a->setEnabled(on);
    // Paste is only switched off here. Turning it on is left to SetPasteEnabled, which knows
    // whether there is something to paste.
    if (!on)
        Paste->setEnabled(false);
    KeepReadOnly();
}

// There is no KeepReadOnly here. While read-only, the changed hook from SetReadOnly switches
// writing commands such as ImportWizard1 off again.
void xMainActions::SetDatabaseCommandsEnabled(bool on)
{
    for (QAction *a : {ImportWizard1, SelectSource1, Search1, Information1, Options1})
        a->setEnabled(on);
    SpeedButton3->setEnabled(on);
}

void xMainActions::SetPasteEnabled(bool on)
{
    Paste->setEnabled(on);
    // Both the shared action and the document popup's item follow the same flag.
    PasteDocument2->setEnabled(on);
    KeepReadOnly();
}

// Styles 0 to 3 are Large Icons, Small Icons, List and Details. For example, style 2 checks List2
// and List1 and unchecks the rest; any other number leaves none checked.
void xMainActions::CheckViewStyle(int style)
{
    QAction *view_items[] = {LargeIcons2, SmallIcons2, List2, Details2};
    QAction *popup_items[] = {LargeIcons1, SmallIcons1, List1, Details1};
    for (int i = 0; i < 4; ++i) {
        view_items[i]->setChecked(i == style);
        popup_items[i]->setChecked(i == style);
    }
}

void xMainActions::ApplyButtonCaptions(bool on)
{
    struct Caption
    {
        QToolButton *button;
        int text;
    };
    const Caption captions[] = {{NewFolder, 1018},    {Delbtn, 1019},       {SpeedListButton1, 1020},
                                {SpeedButton1, 1021}, {SpeedButton2, 1022}, {SpeedButton3, 1023},
                                {SpeedButton4, 1024}, {SpeedButton5, 1025}, {SpeedButton6, 1026},
                                {SpeedButton7, 1027}, {SpeedButton8, 1028}, {SpeedButton9, 1041}};
    for (const Caption &c : captions) {
        // Captions come from LangString by the listed ids. Switched off, the text is emptied and
        // the button shows only its icon.
        c.button->setText(on ? LangString(c.text) : QString());
        c.button->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        c.button->setFixedHeight(on ? 55 : 45);
    }
    ToolBar1->setFixedHeight(on ? 62 : 52);
    ButtonCaptions1->setChecked(on);
    // The widths are fitted again because each button's size hint changes with its caption.
    FitButtonWidths();
}

// Sets each button's minimum width to at least 52, or its size hint's width when that is larger.
// The width is read after the caption changes.
void xMainActions::FitButtonWidths()
{
    // A button is never narrower than its caption: where the toolbar runs out of room, the last buttons go
    // into the arrow's menu instead of being squeezed ("Doc...ent").
    for (QToolButton *b : ToolBar1->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->objectName() != u"qt_toolbar_ext_button"_s)
            b->setMinimumWidth(std::max(52, b->sizeHint().width()));
}

// Locking disables the whole toolbar and every top-level menu. KeepReadOnly afterwards keeps the
// writing commands off when the lock is lifted.
void xMainActions::SetLocked(bool locked)
{
    ToolBar1->setEnabled(!locked);
    for (QAction *menu : window_->menuBar()->actions())
        menu->setEnabled(!locked);
    KeepReadOnly();
}

// Lists every command that changes the database. SetReadOnly saves and restores exactly these, and
// KeepReadOnly and the changed hooks switch them off. New1's menu action stands for the whole New
// submenu.
QList<QAction *> xMainActions::WritingActions() const
{
    return {Import,
            Paste,
            Create,
            Edit,
            Scan,
            Folder1,
            Document1,
            Importdocument1,
            ImportWizard1,
            Edit2,
            Scan1,
            Pastedocument1,
            Delete2,
            Copyreference1,
            Restore1,
            Pack1,
            New2,
            Delete1,
            SetPassword1,
            ChangePassword1,
            NewDocument2,
            PasteDocument2,
            Import2,
            EditDocument1,
            copyref,
            dl,
            New1->menuAction()};
}

void xMainActions::KeepReadOnly()
{
    if (!read_only_)
        return;
    // The three buttons that follow no action are switched off here as well, since no hook reaches
    // them.
    for (QAction *a : WritingActions())
        a->setEnabled(false);
    for (QToolButton *b : {NewFolder, SpeedButton2, Delbtn})
        b->setEnabled(false);
}

// Turning read-only on from off saves the writing commands' states before read_only_ is set, so
// the saved values are the real ones. Turning it on again while on saves nothing, which keeps the
// states first saved.
void xMainActions::SetReadOnly(bool on)
{
    if (on && !read_only_) {
        saved_enabled_.clear();
        for (QAction *a : WritingActions())
            saved_enabled_.insert(a, a->isEnabled());
    }
    // Turning it off restores the saved states and re-enables the three buttons. Turning it off
    // while already off changes nothing.
    if (!on && read_only_) {
        read_only_ = false;
        // Back to what they were; the selection's own rules take over from there.
        for (auto it = saved_enabled_.cbegin(); it != saved_enabled_.cend(); ++it)
            it.key()->setEnabled(it.value());
        for (QToolButton *b : {NewFolder, SpeedButton2, Delbtn})
            b->setEnabled(true);
        return;
    }
    // The hooks are connected only on the first switch to read-only and never removed. Connecting
    // them each time would stack duplicates.
    const bool first = on && !connected_;
    read_only_ = on;
    if (first) {
        connected_ = true;
        // Whoever enables a writing command later (a selection, a popup), it is switched off again.
        for (QAction *a : WritingActions())
            QObject::connect(a, &QAction::changed, a, [this, a] {
                // Disabling here emits changed once more, but the action is then disabled, so the
                // hook does not loop.
                if (read_only_ && a->isEnabled())
                    a->setEnabled(false);
            });
    }
    KeepReadOnly();
}

void xMainActions::SetStatusText(const QString &text)
{
    StatusPanel->setText(text);
    // The immediate repaint shows the text before a long synchronous step blocks the event loop,
    // such as the import that follows SetStatusText(LangString(1012)).
    StatusBar1->repaint();
}
