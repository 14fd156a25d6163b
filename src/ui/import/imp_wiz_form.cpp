// Window Timp_wiz: "Import Documents" (created once at start-up and reused), the four steps of the import
// wizard. The scan runs on a thread of its own while the busy window shows; the tree it builds is the core's.
#include "ui/import/imp_wiz_form.h"

#include "core/db/doc_database.h"
#include "core/shell/lang.h"
#include "core/store/doc_types.h"
#include "ui/folders/folder_tree.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"
#include "ui/shell/theme_icons.h"
#include "ui/shell/wait_f_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each document type item keeps its extension under this role, so next_butClick builds ext_list
// from the data, not from the displayed caption.
constexpr int kExtRole = Qt::UserRole;

// Word wrap lets the long step instructions fold within the page's width.
QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// Without auto-default a focused button does not take over Enter, so Enter keeps reaching
// next_but, the only default button.
QPushButton *NewButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// ImageList1: the source folder, a closed folder, an open folder, a document; looked up once.
QIcon ImageListIcon(int index)
{
    // One cached icon per slot; an index below 0 shares slot 0 and one above 3 slot 3. A slot is
    // filled on first use, and one whose theme lookup gave a null icon is looked up again next
    // time.
    static QIcon icons[4];
    QIcon &icon = icons[std::clamp(index, 0, 3)];
    if (icon.isNull()) {
        switch (index) {
        case Timp_wiz::kRootImage:
            icon = ThemeIcon(u"drive-harddisk"_s);
            break;
        case Timp_wiz::kClosedFolderImage:
            icon = ThemeIcon(u"folder"_s);
            break;
        case Timp_wiz::kOpenFolderImage:
            icon = ThemeIcon(u"folder-open"_s);
            break;
        default:
            icon = ThemeIcon(u"text-x-generic"_s);
            break;
        }
    }
    return icon;
}

// The item holds a raw pointer to a node owned by tree_, stored as quintptr under NodeRole; it is
// valid only while tree_ keeps that node. A null item gives null.
xImportNode *NodeOf(const QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<xImportNode *>(item->data(0, Timp_wiz::NodeRole).value<quintptr>())
                : nullptr;
}

} // namespace

Timp_wiz::Timp_wiz(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"imp_wiz"_s);
    setWindowTitle(u"Import Documents"_s);
    // CustomizeWindowHint drops the default decorations, so the window gets only a title and a
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(u"Bevel1"_s);
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Image1 = new QLabel(Bevel1);
    Image1->setObjectName(u"Image1"_s);
    Image1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A folder of documents, from the icon theme or the built-in set, at the screen's pixel density.
    Image1->setPixmap(ThemeIcon(u"folder-documents"_s).pixmap(QSize(96, 96), devicePixelRatioF()));
    Image1->setMinimumWidth(120);
    auto *bevel_layout = new QVBoxLayout(Bevel1);
    bevel_layout->addWidget(Image1);
    bevel_layout->addStretch();

    Label2 = NewLabel(u"Label2"_s, LangString(1054), this);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);

    // The pages are added in step order, so page index = step - 1; Step and ShowStep rely on that.
    wiz_pc = new QStackedWidget(this);
    wiz_pc->setObjectName(u"wiz_pc"_s);

    // Step 1: document types.
    TabSheet1 = new QWidget(wiz_pc);
    TabSheet1->setObjectName(u"TabSheet1"_s);
    Label3 = NewLabel(u"Label3"_s,
                      u"Please select the document types that you wish to import to the document database."_s,
                      TabSheet1);
    CheckListBox1 = new QListWidget(TabSheet1);
    CheckListBox1->setObjectName(u"CheckListBox1"_s);
    auto *l1 = new QVBoxLayout(TabSheet1);
    l1->addWidget(Label3);
    l1->addWidget(CheckListBox1, 1);
    wiz_pc->addWidget(TabSheet1);

    // Step 2: source folders.
    TabSheet2 = new QWidget(wiz_pc);
    TabSheet2->setObjectName(u"TabSheet2"_s);
    Label4 =
        NewLabel(u"Label4"_s,
                 u"Please choose one or several folders on your disks whence documents should be imported"_s,
                 TabSheet2);
    // A flat, one-column list of the chosen source folders; each item's text is the normalized
    // path that later comparisons and the scan use.
    ListView1 = new QTreeWidget(TabSheet2);
    ListView1->setObjectName(u"ListView1"_s);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({u"Folder Name"_s});
    ListView1->setColumnWidth(0, 280);
    add_but = NewButton(u"add_but"_s, u"Add Folder..."_s, TabSheet2);
    del_but = NewButton(u"del_but"_s, u"Delete"_s, TabSheet2);
    auto *l2 = new QGridLayout(TabSheet2);
    l2->addWidget(Label4, 0, 0, 1, 2);
    l2->addWidget(ListView1, 1, 0, 3, 1);
    l2->addWidget(add_but, 1, 1);
    l2->addWidget(del_but, 2, 1);
    l2->setRowStretch(3, 1);
    wiz_pc->addWidget(TabSheet2);

    // Step 3: the found documents.
    TabSheet3 = new QWidget(wiz_pc);
    TabSheet3->setObjectName(u"TabSheet3"_s);
    Label5 =
        NewLabel(u"Label5"_s,
                 u"Here listed all documents which will be imported. You can exclude unnecessary documents "
                 u"from this list."_s,
                 TabSheet3);
    // Mirrors tree_: each item stores its node's pointer, and removals go through tree_ as well as
    // the widget.
    TreeView1 = new QTreeWidget(TabSheet3);
    TreeView1->setObjectName(u"TreeView1"_s);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setUniformRowHeights(true);
    del_but2 = NewButton(u"del_but2"_s, u"Delete"_s, TabSheet3);
    // Stays off until FillFoundTree has a node to select.
    del_but2->setEnabled(false);
    Label1 = NewLabel(u"Label1"_s, QString(), TabSheet3);
    auto *l3 = new QGridLayout(TabSheet3);
    l3->addWidget(Label5, 0, 0, 1, 2);
    l3->addWidget(TreeView1, 1, 0, 2, 1);
    l3->addWidget(del_but2, 1, 1);
    l3->addWidget(Label1, 3, 0, 1, 2);
    l3->setRowStretch(2, 1);
    wiz_pc->addWidget(TabSheet3);

    // Step 4: the destination.
    TabSheet4 = new QWidget(wiz_pc);
    TabSheet4->setObjectName(u"TabSheet4"_s);
    Label6 = NewLabel(
        u"Label6"_s,
        u"Here you can select a destination folder in the PVX document database structure. It may be "
        u"root of the database or one of existing folders."_s,
        TabSheet4);
    RadioButton1 = new QRadioButton(u"Place in root"_s, TabSheet4);
    RadioButton1->setObjectName(u"RadioButton1"_s);
    // Root is the choice at construction; FormShow keeps whichever radio is checked from one
    // showing to the next.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(u"Place in selected folder"_s, TabSheet4);
    RadioButton2->setObjectName(u"RadioButton2"_s);
    TreeView2 = new QTreeWidget(TabSheet4);
    TreeView2->setObjectName(u"TreeView2"_s);
    TreeView2->setHeaderHidden(true);
    TreeView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView2->setAutoFillBackground(true);
    auto *l4 = new QVBoxLayout(TabSheet4);
    l4->addWidget(Label6);
    l4->addWidget(RadioButton1);
    l4->addWidget(RadioButton2);
    l4->addWidget(TreeView2, 1);
    wiz_pc->addWidget(TabSheet4);

    prev_but = NewButton(u"prev_but"_s, u"Previous"_s, this);
    prev_but->setEnabled(false);
    next_but = new QPushButton(u"Next"_s, this);
    next_but->setObjectName(u"next_but"_s);
    next_but->setDefault(true);
    cancel_but = NewButton(u"cancel_but"_s, u"Cancel"_s, this);

    // Previous and Next move between the pages, in this order on every desktop; Cancel leaves.
    QDialogButtonBox *buttons = DialogButtonRow(this, {{prev_but, QDialogButtonBox::ActionRole},
                                                       {next_but, QDialogButtonBox::ActionRole},
                                                       {cancel_but, QDialogButtonBox::RejectRole}});
    auto *right = new QVBoxLayout;
    right->addWidget(Label2);
    right->addWidget(wiz_pc, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(Bevel1);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(600, 420);

    // itemChanged fires when a box is toggled, so Next follows the checks; FormShow blocks the
    // list's signals while refilling it.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { CheckListBox1ClickCheck(); });
    connect(add_but, &QPushButton::clicked, this, &Timp_wiz::add_butClick);
    connect(del_but, &QPushButton::clicked, this, &Timp_wiz::del_butClick);
    connect(next_but, &QPushButton::clicked, this, &Timp_wiz::next_butClick);
    connect(prev_but, &QPushButton::clicked, this, &Timp_wiz::prev_butClick);
    connect(del_but2, &QPushButton::clicked, this, &Timp_wiz::del_but2Click);
    connect(RadioButton1, &QRadioButton::clicked, this, &Timp_wiz::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &Timp_wiz::RadioButton2Click);
    connect(cancel_but, &QPushButton::clicked, this, &Timp_wiz::cancel_butClick);
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, &Timp_wiz::TreeView1Collapsed);
    connect(TreeView1, &QTreeWidget::itemExpanded, this, &Timp_wiz::TreeView1Expanded);
    // Gives TreeView2 the disabled look that matches the initially checked RadioButton1.
    RadioButton1Click();

    ApplyLanguage(this);
}

// Must be called before the wizard is shown: without an open db_ the type list and the destination
// tree stay empty, and wait_f_ is what the scan passes to RunWithBusyWindow.
void Timp_wiz::Prepare(xDocDatabase *db, bool sort_folders, Twait_f *wait_f)
{
    db_ = db;
    sort_folders_ = sort_folders;
    wait_f_ = wait_f;
}

void Timp_wiz::showEvent(QShowEvent *event)
{
    xLangDialog::showEvent(event);
    // Runs after the base class's show handling, on every showing of the reused window.
    FormShow();
}

void Timp_wiz::FormShow()
{
    // Types, source folders and found documents start afresh; the destination choice stays.
    const QSignalBlocker block(CheckListBox1);
    // With signals blocked, adding items does not run CheckListBox1ClickCheck; Next is instead
    // enabled explicitly below, matching the all-checked start.
    CheckListBox1->clear();
    if (db_ && db_->IsOpen()) {
        try {
            // Each type row becomes a checked item captioned, for example, "Text (txt)" with "txt"
            // under kExtRole; a read error is shown and the items added before it stay.
            for (const xDocTypeRow &row : DocumentTypeRows(*db_->Link())) {
                auto *item = new QListWidgetItem(row.type_name + u" ("_s + row.ext + u')', CheckListBox1);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                item->setCheckState(Qt::Checked);
                item->setData(kExtRole, row.ext);
            }
        } catch (const xError &e) {
            MsgBox::Error(this, e.message());
        }
    }
    ListView1->clear();
    TreeView1->clear();
    // TreeView1 is cleared before tree_ is reset, so no item is left pointing at a destroyed node.
    tree_ = xImportTree();
    ext_list.clear();
    TreeView2->clear();
    ShowStep(1);
    prev_but->setEnabled(false);
    next_but->setEnabled(true);
    // Step 4 changes Next's caption to string 1044; each fresh start restores 1045.
    next_but->setText(LangString(1045));
    // Reapplies the destination tree's enabled state and palette for the radio that is checked.
    if (RadioButton2->isChecked())
        RadioButton2Click();
    else
        RadioButton1Click();
}

int Timp_wiz::Step() const
{
    return wiz_pc->currentIndex() + 1;
}

void Timp_wiz::ShowStep(int step)
{
    // Titles are indexed by step - 1, so step must be 1 to 4; entering step 2 also refreshes Next
    // and Delete from the folder list.
    static const int titles[] = {1054, 1055, 1056, 1058};
    Label2->setText(LangString(titles[step - 1]));
    wiz_pc->setCurrentIndex(step - 1);
    if (step == 2)
        TabSheet2Show();
}

void Timp_wiz::CheckListBox1ClickCheck()
{
    bool any = false;
    // Stops at the first checked item; with none checked, Next is disabled so step 1 cannot be
    // left empty.
    for (int i = 0; i < CheckListBox1->count() && !any; ++i)
        any = CheckListBox1->item(i)->checkState() == Qt::Checked;
    next_but->setEnabled(any);
}

void Timp_wiz::add_butClick()
{
    const QString chosen = MsgBox::ExistingDirectory(this, QString(), QString());
    // An empty result means the directory dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // Folder names on Linux differ by case: the comparison keeps it.
    const QString path = NormalizeFolderPath(chosen);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        // Listed entries are normalized too, so two spellings of the same folder count as a
        // duplicate and only an information box appears.
        if (NormalizeFolderPath(ListView1->topLevelItem(i)->text(0)) == path) {
            MsgBox::Show(this, QMessageBox::Information, windowTitle(), LangString(1059));
            return;
        }
    }
    auto *item = new QTreeWidgetItem(ListView1, {path});
    ListView1->setCurrentItem(item);
    TabSheet2Show();
}

void Timp_wiz::del_butClick()
{
    QTreeWidgetItem *item = ListView1->currentItem();
    if (!item)
        return;
    // Deleting the item removes it from the list; the first remaining one is then selected so
    // Delete still has a target.
    delete item;
    if (ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    TabSheet2Show();
}

void Timp_wiz::TabSheet2Show()
{
    const bool any = ListView1->topLevelItemCount() > 0;
    next_but->setEnabled(any);
    del_but->setEnabled(any);
}

void Timp_wiz::next_butClick()
{
    switch (Step()) {
    case 1:
        // Rebuilt on every pass through step 1, so going back and changing the checks takes
        // effect.
        ext_list.clear();
        for (int i = 0; i < CheckListBox1->count(); ++i)
            if (CheckListBox1->item(i)->checkState() == Qt::Checked)
                ext_list.append(CheckListBox1->item(i)->data(kExtRole).toString());
        ShowStep(2);
        prev_but->setEnabled(true);
        break;
    case 2:
        // The scan itself moves on to step 3.
        ScanSourceFolders();
        break;
    case 3:
        ShowStep(4);
        // The destination tree is reloaded on each visit, without the root node and with nothing
        // selected, so RadioButton2 with no choice falls back to the root below.
        TreeView2->clear();
        if (db_ && db_->IsOpen()) {
            try {
                LoadFolderTree(TreeView2, *db_, false, QString(), sort_folders_, false);
            } catch (const xError &e) {
                MsgBox::Error(this, e.message());
            }
        }
        next_but->setText(LangString(1044));
        break;
    default: {
        const QTreeWidgetItem *chosen = TreeView2->currentItem();
        // Root radio or no selection gives 0; RadioButton2 with the folder of identifier 12
        // selected gives 12. done_count starts at 0 for the import that follows.
        dest_id = RadioButton1->isChecked() || !chosen ? 0 : FolderNodeId(chosen);
        done_count = 0;
        accept();
        break;
    }
    }
}

void Timp_wiz::ScanSourceFolders()
{
    // The step 3 title is shown during the scan, before ShowStep(3) switches the page.
    Label2->setText(LangString(1056));
    QStringList listed;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        listed.append(ListView1->topLevelItem(i)->text(0));
    // Nested source folders leave the list, which keeps its order.
    const QStringList kept = RemoveNestedFolders(listed);
    // Walking backwards keeps the indexes of entries not yet visited valid while items are
    // deleted; entries are matched by their exact text.
    for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i)
        if (!kept.contains(ListView1->topLevelItem(i)->text(0)))
            delete ListView1->topLevelItem(i);
    TreeView1->clear();
    tree_ = xImportTree();

    // The disk is read off the window's thread while the busy window shows.
    const QStringList exts = ext_list;
    tree_ = RunWithBusyWindow(wait_f_, [exts, kept] {
        xImportTree scanned;
        xFolderScan(exts).Scan(kept, scanned);
        return scanned;
    });
    {
        BusyScope busy;
        FillFoundTree();
    }
    ShowStep(3);
    // With nothing found Next stays disabled; Previous still leads back to change the folders.
    if (tree_.found_count == 0)
        next_but->setEnabled(false);
}

void Timp_wiz::FillFoundTree()
{
    TreeView1->setUpdatesEnabled(false);
    // std::function is needed because the lambda calls itself for each level of children.
    const std::function<void(QTreeWidgetItem *, xImportNode &)> add = [&](QTreeWidgetItem *parent,
                                                                          xImportNode &node) {
        for (const auto &child : node.children) {
            auto *item = new QTreeWidgetItem(parent, {child->text});
            item->setData(0, NodeRole, QVariant::fromValue(quintptr(child.get())));
            // Documents get the document image and folders the open image, matching the expansion
            // below.
            SetNodeImage(item, child->kind == kImportFile ? kDocumentImage : kOpenFolderImage);
            add(item, *child);
        }
    };
    // Roots get the source-folder image; only the last root is expanded, selected and switched to
    // the open-folder image, the others stay collapsed.
    QTreeWidgetItem *last = nullptr;
    for (const auto &root : tree_.roots) {
        last = new QTreeWidgetItem(TreeView1, {root->text});
        last->setData(0, NodeRole, QVariant::fromValue(quintptr(root.get())));
        SetNodeImage(last, kRootImage);
        add(last, *root);
    }
    UpdateCountLabel();
    if (last) {
        TreeView1->expandRecursively(TreeView1->indexFromItem(last));
        SetNodeImage(last, kOpenFolderImage);
        TreeView1->setCurrentItem(last);
        del_but2->setEnabled(true);
    }
    TreeView1->setUpdatesEnabled(true);
}

void Timp_wiz::UpdateCountLabel()
{
    // The "%u" in string 1057 becomes the count: with found_count 37 it reads the text with "37"
    // in its place.
    QString text = LangString(1057);
    text.replace(u"%u"_s, QString::number(tree_.found_count));
    Label1->setText(text);
}

void Timp_wiz::SetNodeImage(QTreeWidgetItem *item, int image)
{
    // The image index is kept under ImageRole so the collapse and expand handlers can swap only
    // between the closed and open folder images; roots and documents keep theirs.
    item->setData(0, ImageRole, image);
    item->setIcon(0, ImageListIcon(image));
}

void Timp_wiz::TreeView1Collapsed(QTreeWidgetItem *item)
{
    // Only an open folder turns closed; a root or a document is left as it is.
    if (item->data(0, ImageRole).toInt() == kOpenFolderImage)
        SetNodeImage(item, kClosedFolderImage);
}

void Timp_wiz::TreeView1Expanded(QTreeWidgetItem *item)
{
    if (item->data(0, ImageRole).toInt() == kClosedFolderImage)
        SetNodeImage(item, kOpenFolderImage);
}

void Timp_wiz::del_but2Click()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    // The node leaves the found-documents tree first, counting its files out; then its items go.
    tree_.Remove(NodeOf(item));
    delete item;
    // Delete is disabled once no top-level node is left to select.
    if (TreeView1->topLevelItemCount() == 0)
        del_but2->setEnabled(false);
    UpdateCountLabel();
    // Removing the last found documents disables Next, so an empty import cannot go on.
    if (tree_.found_count == 0)
        next_but->setEnabled(false);
}

void Timp_wiz::prev_butClick()
{
    switch (Step()) {
    case 2:
        ShowStep(1);
        prev_but->setEnabled(false);
        // Step 1 is re-enabled unconditionally, matching the types still checked from before.
        next_but->setEnabled(true);
        break;
    case 3:
        ShowStep(2);
        // Next may have been disabled when nothing was found; going back to the folders re-enables
        // it and restores its caption.
        next_but->setText(LangString(1045));
        next_but->setEnabled(true);
        break;
    case 4:
        ShowStep(3);
        next_but->setText(LangString(1045));
        break;
    default:
        break;
    }
}

void Timp_wiz::RadioButton1Click()
{
    // A disabled tree with the Button colour as its base looks inactive; RadioButton2Click
    // restores the normal base.
    TreeView2->setEnabled(false);
    QPalette p = TreeView2->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Button));
    TreeView2->setPalette(p);
}

void Timp_wiz::RadioButton2Click()
{
    TreeView2->setEnabled(true);
    QPalette p = TreeView2->palette();
    // The palette's own base: a tooltip colour under the palette's text is unreadable in dark palettes.
    p.setColor(QPalette::Base, palette().color(QPalette::Base));
    TreeView2->setPalette(p);
}

void Timp_wiz::cancel_butClick()
{
    // Cancel leaves through reject, the same way as Escape or the close button.
    reject();
}

xImportTree Timp_wiz::TakeTree()
{
    // The items point into the tree: they go first.
    TreeView1->clear();
    del_but2->setEnabled(false);
    // The tree is moved to the caller and tree_ reassigned, so tree_ has a known empty state
    // whatever the move leaves and the next showing starts from nothing.
    xImportTree tree = std::move(tree_);
    tree_ = xImportTree();
    return tree;
}
