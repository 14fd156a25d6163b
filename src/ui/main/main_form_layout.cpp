// Main window Tmain_form: building its panes, menus, toolbar and actions with their names, captions and
// hints. Commands that other parts of the program provide stay disabled until those parts connect them.
#include "ui/main/main_form.h"

#include "ui/shell/apply_language.h"
#include "ui/docs/doc_list_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Creates an action owned by owner. The hint is set only when given; the strings passed use the
// "short|long" form.
QAction *NewAction(QObject *owner, const QString &name, const QString &caption, const QString &hint = {})
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(name);
    if (!hint.isEmpty())
        SetHint(a, hint);
    return a;
}

// The menu owns the new item and shows it at the end of its list.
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
    // Copies the action's enabled state, tooltip and status tip to the item. It copies the text
    // only when the item keeps no caption of its own. For example, Edit2 is built with an empty
    // caption and so shows "Edit".
    const auto sync = [item, action, own_caption] {
        item->setEnabled(action->isEnabled());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
        if (!own_caption)
            item->setText(action->text());
    };
    // The first sync is needed because changed fires only on later changes to the action.
    sync();
    // Choosing the item triggers the action, so whatever is connected to the action runs exactly
    // as if it had been chosen itself. The action is the context, so the link goes when the action
    // is destroyed.
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    // With the item as context, the sync connection ends when the item is destroyed.
    QObject::connect(action, &QAction::changed, item, sync);
}

// Button counterpart: the enabled state always follows the action. With own_hint set, the tooltip
// and status tip given by SetHint when the button was built are kept.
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
    QObject::connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
    QObject::connect(action, &QAction::changed, button, sync);
}

// A pane with a caption line above its content.
QWidget *CaptionedPane(QWidget *parent, const QString &name, QLabel *caption, QWidget *content)
{
    auto *pane = new QWidget(parent);
    pane->setObjectName(name);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Caption and content are created without a parent and are moved into the pane here.
    caption->setParent(pane);
    caption->setContentsMargins(4, 2, 4, 2);
    caption->setAutoFillBackground(true);
    // Mid background with BrightText lettering gives the caption its bar look; autoFillBackground
    // is needed for the role to be painted.
    caption->setBackgroundRole(QPalette::Mid);
    caption->setForegroundRole(QPalette::BrightText);
    layout->addWidget(caption);
    content->setParent(pane);
    // Stretch 1 gives the content all the height left under the caption.
    layout->addWidget(content, 1);
    return pane;
}

QLabel *NewLabel(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QSplitter *NewSplitter(const QString &name, Qt::Orientation orientation, QWidget *parent)
{
    auto *s = new QSplitter(orientation, parent);
    s->setObjectName(name);
    // Panes cannot be dragged down to nothing, so the user cannot lose a pane behind a collapsed
    // splitter.
    s->setChildrenCollapsible(false);
    return s;
}

QIcon ThemeIcon(const QString &name, QStyle::StandardPixmap fallback, const QStyle *style)
{
    // Uses the desktop theme's icon when it has one by that name, otherwise the style's standard
    // pixmap.
    return QIcon::fromTheme(name, style->standardIcon(fallback));
}

} // namespace

// Must run before BuildMenus and BuildToolBar, whose FollowAction calls dereference these actions.
void Tmain_form::BuildActions()
{
    // ActionList1: commands shared by menus, buttons and the context menu.
    Export = NewAction(this, u"Export"_s, u"Export"_s,
                       u"Export|Export a selected document to the file on a disk"_s);
    Import = NewAction(this, u"Import"_s, u"Import"_s,
                       u"Import|Import a document to the database from the file on a disk"_s);
    Paste = NewAction(this, u"Paste"_s, u"Paste"_s, u"Paste|Paste clipboard content to the new document"_s);
    Create = NewAction(this, u"Create"_s, u"Create"_s,
                       u"Create document|Create a new document in the selected folder"_s);
    Edit = NewAction(this, u"Edit"_s, u"Edit"_s, u"Edit document|Edit a selected document"_s);
    Copy =
        NewAction(this, u"Copy"_s, u"Copy"_s, u"Copy document|Copy a selected document to the clipboard"_s);
    Properties =
        NewAction(this, u"Properties"_s, u"Properties"_s, u"Properties|Show properies of the document"_s);
    Scan = NewAction(this, u"Scan"_s, u"Scan"_s, u"Acquire|Acquire Image from a scanner or Digital Camera"_s);
    // All eight start disabled; the code that provides each command has to enable it.
    for (QAction *a : {Export, Import, Paste, Create, Edit, Copy, Properties, Scan})
        a->setEnabled(false);
}

// Menu items that follow an action get their enabled state from it. The others are switched on or
// off directly.
void Tmain_form::BuildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(u"MainMenu1"_s);

    QMenu *doc_menu = bar->addMenu(u"&Document"_s);
    doc_menu->setObjectName(u"Document2"_s);
    New1 = doc_menu->addMenu(u"&New"_s);
    New1->setObjectName(u"New1"_s);
    Folder1 = NewItem(New1, u"Folder1"_s, u"&Folder"_s);
    Document1 = NewItem(New1, u"Document1"_s, u"&Document..."_s);
    // own_caption true keeps "&Document..." while following Create's enabled state and hint.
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
    // Built with no caption, so it shows Edit's text.
    Edit2 = NewItem(doc_menu, u"Edit2"_s, QString());
    FollowAction(Edit2, Edit, false);
    doc_menu->addSeparator();
    Print1 = NewItem(doc_menu, u"Print1"_s, u"P&rint"_s);
    Printersetup1 = NewItem(doc_menu, u"Printersetup1"_s, u"Printer &setup..."_s);
    doc_menu->addSeparator();
    Scan1 = NewItem(doc_menu, u"Scan1"_s, u"Ac&quire..."_s);
    SelectSource1 = NewItem(doc_menu, u"SelectSource1"_s, u"Select Source..."_s);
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
    // The separator after it is hidden too, so no empty gap is left at the top of the menu.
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

    // Items without FollowAction start disabled here.
    for (QAction *a :
         {Folder1, ImportWizard1, Print1, Scan1, SelectSource1, Copyreference1, Delete2, Search1, Options1,
          Backup1, Restore1, CreateNew1, Location1, Pack1, ConfigurationWizard1, Information1})
        a->setEnabled(false);
    // Disabling the submenu's own action greys out New with everything in it.
    New1->menuAction()->setEnabled(false);

    // The view-mode items here and in PopupMenu1 go to the same four handlers.
    for (QAction *a : {LargeIcons2, SmallIcons2, List2, Details2})
        a->setCheckable(true);
    connect(LargeIcons2, &QAction::triggered, this, &Tmain_form::LargeIcons1Click);
    connect(SmallIcons2, &QAction::triggered, this, &Tmain_form::SmallIcons1Click);
    connect(List2, &QAction::triggered, this, &Tmain_form::List1Click);
    connect(Details2, &QAction::triggered, this, &Tmain_form::Details1Click);
    connect(ButtonCaptions1, &QAction::triggered, this, &Tmain_form::ButtonCaptions1Click);
    connect(Pack1, &QAction::triggered, this, &Tmain_form::Pack1Click);
    connect(Information1, &QAction::triggered, this, &Tmain_form::Information1Click);
    connect(Import, &QAction::triggered, this, &Tmain_form::ImportExecute);
    connect(DocumentPreview1, &QAction::triggered, this, &Tmain_form::DocumentPreview1Click);
    connect(Printersetup1, &QAction::triggered, this, &Tmain_form::Printersetup1Click);
    connect(Exit1, &QAction::triggered, this, &Tmain_form::Exit1Click);
    connect(Content1, &QAction::triggered, this, &Tmain_form::Content1Click);
    connect(Index1, &QAction::triggered, this, &Tmain_form::Index1Click);
    connect(SendEmail1, &QAction::triggered, this, &Tmain_form::SendEmail1Click);
    connect(About1, &QAction::triggered, this, &Tmain_form::About1Click);

    // F1 anywhere in the window opens the manual.
    auto *help_key = new QAction(this);
    help_key->setShortcut(QKeySequence::HelpContents);
    help_key->setShortcutContext(Qt::WindowShortcut);
    addAction(help_key);
    connect(help_key, &QAction::triggered, this, &Tmain_form::HelpContents);
}

void Tmain_form::BuildPopupMenus()
{
    // f_docs is created empty; BuildToolBar attaches it to the document button. It must therefore
    // exist before BuildToolBar runs.
    f_docs = new QMenu(this);
    f_docs->setObjectName(u"f_docs"_s);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    LargeIcons1 = NewItem(PopupMenu1, u"LargeIcons1"_s, u"&Large Icons"_s);
    SmallIcons1 = NewItem(PopupMenu1, u"SmallIcons1"_s, u"&Small Icons"_s);
    List1 = NewItem(PopupMenu1, u"List1"_s, u"&List"_s);
    Details1 = NewItem(PopupMenu1, u"Details1"_s, u"&Details"_s);
    // Checkable like their View menu twins, and connected to the same handlers.
    for (QAction *a : {LargeIcons1, SmallIcons1, List1, Details1})
        a->setCheckable(true);
    connect(LargeIcons1, &QAction::triggered, this, &Tmain_form::LargeIcons1Click);
    connect(SmallIcons1, &QAction::triggered, this, &Tmain_form::SmallIcons1Click);
    connect(List1, &QAction::triggered, this, &Tmain_form::List1Click);
    connect(Details1, &QAction::triggered, this, &Tmain_form::Details1Click);

    fold_menu = new QMenu(this);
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
    // These start disabled, and nothing here switches them on.
    for (QAction *a : {New2, Delete1, SortbyName1})
        a->setEnabled(false);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    NewDocument2 = NewItem(PopupMenu2, u"NewDocument2"_s, u"&New document..."_s);
    PasteDocument2 = NewItem(PopupMenu2, u"PasteDocument2"_s, u"&Paste as new document"_s);
    Import2 = NewItem(PopupMenu2, u"Import2"_s, u"&Import..."_s);
    connect(Import2, &QAction::triggered, this, &Tmain_form::ImportExecute);
    PopupMenu2->addSeparator();
    // Disabled here; ConnectPreviewAndEditCommands links it to EditExecute.
    EditDocument1 = NewItem(PopupMenu2, u"EditDocument1"_s, u"&Edit document"_s);
    copyref = NewItem(PopupMenu2, u"copyref"_s, u"Copy &reference to..."_s);
    // Empty caption, so it shows Copy's text and follows its state.
    Copy2 = NewItem(PopupMenu2, u"Copy2"_s, QString());
    FollowAction(Copy2, Copy, false);
    dl = NewItem(PopupMenu2, u"dl"_s, u"De&lete"_s);
    Export2 = NewItem(PopupMenu2, u"Export2"_s, u"E&xport..."_s);
    Properties2 = NewItem(PopupMenu2, u"Properties2"_s, u"P&roperties..."_s);
    // Every document context item starts disabled except Copy2, which follows Copy.
    for (QAction *a :
         {NewDocument2, PasteDocument2, Import2, EditDocument1, copyref, dl, Export2, Properties2})
        a->setEnabled(false);
}

// Must run after BuildPopupMenus, since f_docs and PopupMenu1 are attached to buttons here. It
// creates StatusBar1, which ConnectPreviewAndEditCommands needs later.
void Tmain_form::BuildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    // With its toggle action disabled, the toolbar cannot be hidden from the window's context
    // menu.
    ToolBar1->toggleViewAction()->setEnabled(false);
    // A fixed 62-pixel height holds the 55-pixel buttons with the text under the icon.
    ToolBar1->setFixedHeight(62);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    const QStyle *st = style();
    // Creates a flat, auto-raised button with its text under the icon on ToolBar1, at least 52
    // pixels wide and 55 high. It sets the hint only when one is given.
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
        button(u"NewFolder"_s, u"Folder"_s, ThemeIcon(u"folder-new"_s, QStyle::SP_FileDialogNewFolder, st),
               u"New Folder|Create a new folder"_s);
    SpeedButton2 =
        button(u"SpeedButton2"_s, u"Document"_s, ThemeIcon(u"document-new"_s, QStyle::SP_FileIcon, st),
               u"New Document|Create a New Document in the selected folder"_s);
    // In MenuButtonPopup mode, the main part of the button clicks and the arrow opens f_docs.
    SpeedButton2->setPopupMode(QToolButton::MenuButtonPopup);
    SpeedButton2->setMenu(f_docs);
    SpeedButton9 =
        button(u"SpeedButton9"_s, u"Scan"_s, ThemeIcon(u"scanner"_s, QStyle::SP_DriveCDIcon, st), {});
    FollowAction(SpeedButton9, Scan, false);
    SpeedButton6 =
        button(u"SpeedButton6"_s, u"Import"_s, ThemeIcon(u"document-open"_s, QStyle::SP_DialogOpenButton, st),
               u"Import Document|Import a Document from the file on a disk"_s);
    // own_hint true keeps the "Import Document" hint, while the enabled state still follows
    // Import.
    FollowAction(SpeedButton6, Import, true);
    SpeedButton7 = button(u"SpeedButton7"_s, u"Export"_s,
                          ThemeIcon(u"document-save-as"_s, QStyle::SP_DialogSaveButton, st),
                          u"Export Document|Export a Document to the file on a disk"_s);
    FollowAction(SpeedButton7, Export, true);
    ToolBar1->addSeparator();
    Delbtn = button(u"Delbtn"_s, u"Delete"_s, ThemeIcon(u"edit-delete"_s, QStyle::SP_TrashIcon, st),
                    u"Delete|Delete selected Folder or Document"_s);
    SpeedButton4 =
        button(u"SpeedButton4"_s, u"Copy"_s, ThemeIcon(u"edit-copy"_s, QStyle::SP_FileLinkIcon, st),
               u"Copy Document|Copy a Document to the clipboard"_s);
    FollowAction(SpeedButton4, Copy, true);
    SpeedButton5 = button(u"SpeedButton5"_s, u"Paste"_s, ThemeIcon(u"edit-paste"_s, QStyle::SP_ArrowDown, st),
                          u"Paste|Paste a New Document from the clipboard"_s);
    FollowAction(SpeedButton5, Paste, true);
    SpeedButton1 = button(u"SpeedButton1"_s, u"Edit"_s,
                          ThemeIcon(u"document-edit"_s, QStyle::SP_FileDialogDetailedView, st), {});
    FollowAction(SpeedButton1, Edit, false);
    // Not tied to an action: its click is connected in ConnectPreviewAndEditCommands, and its
    // enabled state is set directly.
    SpeedButton8 =
        button(u"SpeedButton8"_s, u"Print"_s, ThemeIcon(u"document-print"_s, QStyle::SP_ComputerIcon, st),
               u"Print Document|Print a selected Document"_s);
    ToolBar1->addSeparator();
    SpeedButton3 = button(u"SpeedButton3"_s, u"Search"_s,
                          ThemeIcon(u"edit-find"_s, QStyle::SP_FileDialogContentsView, st),
                          u"Search|Search documents in the database"_s);
    SpeedListButton1 = button(u"SpeedListButton1"_s, u"Views"_s,
                              ThemeIcon(u"view-list-icons"_s, QStyle::SP_FileDialogListView, st),
                              u"Views|Switch view mode"_s);
    SpeedListButton1->setPopupMode(QToolButton::MenuButtonPopup);
    SpeedListButton1->setMenu(PopupMenu1);
    // The main part of the button calls SpeedListButton1Click; the arrow opens PopupMenu1.
    connect(SpeedListButton1, &QToolButton::clicked, this, &Tmain_form::SpeedListButton1Click);

    // These buttons follow no action and start disabled.
    for (QToolButton *b : {NewFolder, SpeedButton2, Delbtn, SpeedButton8, SpeedButton3})
        b->setEnabled(false);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName(u"StatusPanel0"_s);
    // Stretch 1 lets the status text take the width that the finish bar leaves over.
    StatusBar1->addWidget(StatusPanel, 1);
}

void Tmain_form::BuildPanes()
{
    // Left: folders above notes.
    Panel2 = new QWidget;
    Panel2->setObjectName(u"Panel2"_s);
    // Splitter1 holds the folder pane above the notes pane inside Panel2.
    Splitter1 = NewSplitter(u"Splitter1"_s, Qt::Vertical, Panel2);
    auto *left_layout = new QVBoxLayout(Panel2);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(Splitter1);

    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(u"TreeView1"_s);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    // Folders are renamed with the edit key or by clicking an item that is already selected.
    TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { fold_menu->popup(TreeView1->viewport()->mapToGlobal(pos)); });
    xPanel5 = CaptionedPane(Splitter1, u"xPanel5"_s, NewLabel(u"Label2"_s, u"Folders"_s), TreeView1);

    d_notes = new QTextEdit;
    d_notes->setObjectName(u"d_notes"_s);
    d_notes->setAcceptRichText(false);
    // The notes editor starts disabled, and nothing in this file enables it.
    d_notes->setEnabled(false);
    notes_panel = CaptionedPane(Splitter1, u"xPanel1"_s, NewLabel(u"Label3"_s, u"Document Notes"_s), d_notes);
    Splitter1->addWidget(xPanel5);
    Splitter1->addWidget(notes_panel);
    // The folder pane keeps its size while the notes pane takes any extra height.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    // Right: documents above the preview.
    Panel3 = new QWidget;
    Panel3->setObjectName(u"Panel3"_s);
    Splitter2 = NewSplitter(u"Splitter2"_s, Qt::Vertical, Panel3);
    auto *right_layout = new QVBoxLayout(Panel3);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(Splitter2);

    docs_view = new DocListView;
    // docs_list refers to the same details view that docs_view owns.
    docs_list = docs_view->details();
    // Both the details view and the icon view open PopupMenu2 at the clicked point.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(docs_view->details()),
                                 static_cast<QAbstractItemView *>(docs_view->icons())}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint &pos) { PopupMenu2->popup(v->viewport()->mapToGlobal(pos)); });
    }
    xPanel4 = CaptionedPane(Splitter2, u"xPanel4"_s, NewLabel(u"Label4"_s, u"Documents"_s), docs_view);

    ScrollBox1 = new QScrollArea;
    ScrollBox1->setObjectName(u"ScrollBox1"_s);
    // Not resizable: xPanel2 keeps its own size, so a large preview makes the scroll bars appear.
    ScrollBox1->setWidgetResizable(false);
    xPanel2 = new QWidget;
    xPanel2->setObjectName(u"xPanel2"_s);
    pvx_img = new QLabel(xPanel2);
    pvx_img->setObjectName(u"pvx_img"_s);
    // Scaled contents stretch the pixmap to whatever size the label is given.
    pvx_img->setScaledContents(true);
    pvx_img->hide();
    ScrollBox1->setWidget(xPanel2);
    Label5 = NewLabel(u"Label5"_s, u"Preview"_s);
    preview_panel = CaptionedPane(Splitter2, u"xPanel6"_s, Label5, ScrollBox1);
    Splitter2->addWidget(xPanel4);
    Splitter2->addWidget(preview_panel);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);

    // Splitter4 (vertical) holds Splitter3, which places the folder side left of the documents
    // side, above the search results.
    Splitter4 = NewSplitter(u"Splitter4"_s, Qt::Vertical, this);
    Splitter3 = NewSplitter(u"Splitter3"_s, Qt::Horizontal, Splitter4);
    Splitter3->addWidget(Panel2);
    Splitter3->addWidget(Panel3);
    Splitter3->setStretchFactor(0, 0);
    Splitter3->setStretchFactor(1, 1);
    // Initial widths of 200 pixels for the folders and 440 for the documents. Later window
    // resizing goes to the documents side because of the stretch factors.
    Splitter3->setSizes({200, 440});

    // Bottom: search results, hidden until a search finds something.
    s_results = new QTreeWidget;
    s_results->setObjectName(u"s_results"_s);
    s_results->setRootIsDecorated(false);
    s_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    s_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    s_results->setHeaderLabels({u"Name"_s, u"Type"_s, u"Size"_s, u"Created"_s, u"Modified"_s});
    s_results->header()->setSectionsClickable(false);
    // The five widths match the five header labels.
    const int widths[] = {140, 180, 80, 140, 140};
    for (int c = 0; c < 5; ++c)
        s_results->setColumnWidth(c, widths[c]);
    s_results->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(s_results, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu2->popup(s_results->viewport()->mapToGlobal(pos)); });

    xPanel3 = new QWidget;
    xPanel3->setObjectName(u"xPanel3"_s);
    Label1 = NewLabel(u"Label1"_s, u"  Search results"_s);
    Button1 = new QToolButton;
    Button1->setObjectName(u"Button1"_s);
    Button1->setText(u"x"_s);
    Button1->setAutoRaise(true);
    SetHint(Button1, u"Close Search Results"_s);
    auto *title = new QWidget(xPanel3);
    title->setAutoFillBackground(true);
    title->setBackgroundRole(QPalette::Mid);
    auto *title_layout = new QHBoxLayout(title);
    title_layout->setContentsMargins(0, 0, 0, 0);
    title_layout->addWidget(Label1, 1);
    title_layout->addWidget(Button1);
    Label1->setParent(title);
    Button1->setParent(title);
    auto *results_layout = new QVBoxLayout(xPanel3);
    results_layout->setContentsMargins(0, 0, 0, 0);
    results_layout->setSpacing(0);
    results_layout->addWidget(title);
    s_results->setParent(xPanel3);
    results_layout->addWidget(s_results, 1);
    Splitter4->addWidget(Splitter3);
    Splitter4->addWidget(xPanel3);
    // The main panes take any extra height; the search results keep theirs.
    Splitter4->setStretchFactor(0, 1);
    Splitter4->setStretchFactor(1, 0);
    xPanel3->hide(); // its splitter bar hides with it

    // Splitter4 becomes the main window's central widget, and the window takes ownership of it.
    setCentralWidget(Splitter4);
}
