// Window Toptions: "Options": the "General" page with the settings and the "QuickDocuments" page, whose
// commands change the fastdocs rows at once and have the menus built again.
#include "ui/docs/options_form.h"

#include "core/db/connection.h"
#include "core/db/doc_database.h"
#include "core/db/quick_docs.h"
#include "core/ocr/text_recognition.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_classes.h"
#include "core/store/doc_create.h"
#include "ui/docs/class_list.h"
#include "ui/docs/doc_typs_form.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The most a server connection may be given to be made, in seconds.
constexpr int kMaxConnTimeout = 600;

} // namespace

// The two flags come from the caller, not from settings, although Write stores them under their
// own keys; the other six fields are read under the same keys Write uses.
xOptionValues xOptionValues::Read(const xRegValues &settings, bool use_compression, bool show_preview)
{
    xOptionValues v;
    v.use_compression = use_compression;
    v.show_preview = show_preview;
    v.preview_size = settings.AsInteger(u"preview_size"_s);
    v.img_sys_editor = settings.AsBoolean(u"img_sys_editor"_s);
    v.img_editor = settings.AsString(u"img_editor"_s);
    v.conn_timeout = settings.AsInteger(u"conn_timeout"_s);
    v.ocr_images = settings.AsBoolean(u"ocr_images"_s);
    v.ocr_langs = settings.AsString(u"ocr_langs"_s);
    return v;
}

// Each field is stored under its own key, so a value Read takes back from settings is the one
// saved here.
void xOptionValues::Write(xRegValues &settings) const
{
    const xRegValues::Batch batch(settings); // the options are written once, together
    settings.Set(u"use_compression"_s, use_compression);
    settings.Set(u"show_preview"_s, show_preview);
    settings.Set(u"img_sys_editor"_s, img_sys_editor);
    settings.Set(u"img_editor"_s, img_editor);
    settings.Set(u"preview_size"_s, preview_size);
    settings.Set(u"conn_timeout"_s, conn_timeout);
    settings.Set(u"ocr_images"_s, ocr_images);
    settings.Set(u"ocr_langs"_s, ocr_langs);
}

// OK and Cancel only close the dialog. The caller takes the settings through Values after OK,
// while the quick-document commands have already written to the database, whichever button closes
// it.
Toptions::Toptions(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"options"_s);
    setWindowTitle(u"Options"_s);
    resize(460, 500);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    BuildGeneralPage();
    BuildQuickDocumentsPage();

    Button1 = new QPushButton(u"Ok"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // Insert adds and F2 renames a quick document wherever the focus is; Escape cancels (QDialog's own).
    auto *insert = new QShortcut(QKeySequence(Qt::Key_Insert), this);
    // Both shortcuts belong to the dialog, so they work on either page. AddClick does nothing
    // until SetContext has given an open database and a chooser.
    connect(insert, &QShortcut::activated, this, &Toptions::AddClick);
    auto *rename = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(rename, &QShortcut::activated, this, &Toptions::RenameClick);

    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(buttons);
    ApplyLanguage(this);
}

void Toptions::BuildGeneralPage()
{
    // Created without a parent; addTab makes the tab widget its parent, so it is deleted with the
    // dialog.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(u"TabSheet1"_s);
    PageControl1->addTab(TabSheet1, u"General"_s);

    CheckBox1 = new QCheckBox(u"Use data compression"_s, TabSheet1);
    CheckBox1->setObjectName(u"CheckBox1"_s);

    GroupBox1 = new QGroupBox(u"Image Editor"_s, TabSheet1);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    RadioButton1 = new QRadioButton(u"Use system default"_s, GroupBox1);
    RadioButton1->setObjectName(u"RadioButton1"_s);
    RadioButton2 = new QRadioButton(u"Use specified"_s, GroupBox1);
    RadioButton2->setObjectName(u"RadioButton2"_s);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(u"Edit1"_s);
    Button3 = new QPushButton(u"..."_s, GroupBox1);
    Button3->setObjectName(u"Button3"_s);
    Button3->setToolTip(u"Select Editor"_s);
    // clicked comes only from the user, not from setChecked, so Prepare calls EditorChoiceChanged
    // itself after setting the buttons.
    connect(RadioButton1, &QRadioButton::clicked, this, &Toptions::EditorChoiceChanged);
    connect(RadioButton2, &QRadioButton::clicked, this, &Toptions::EditorChoiceChanged);
    connect(Button3, &QPushButton::clicked, this, &Toptions::BrowseClick);
    auto *path = new QHBoxLayout;
    path->addWidget(Edit1, 1);
    path->addWidget(Button3);
    auto *editor = new QVBoxLayout(GroupBox1);
    editor->addWidget(RadioButton1);
    editor->addWidget(RadioButton2);
    editor->addLayout(path);

    // Kept for the settings they carry; the View menu switches the preview and its size follows the pane.
    CheckBox2 = new QCheckBox(u"Show document preview"_s, TabSheet1);
    CheckBox2->setObjectName(u"CheckBox2"_s);
    // Hidden, yet Prepare and Values still set and read it, so its stored value passes through
    // unchanged when OK is pressed.
    CheckBox2->hide();
    RadioGroup1 = new QGroupBox(u"Preview size"_s, TabSheet1);
    RadioGroup1->setObjectName(u"RadioGroup1"_s);
    RadioButton3 = new QRadioButton(u"Actual"_s, RadioGroup1);
    RadioButton3->setObjectName(u"RadioButton3"_s);
    RadioButton4 = new QRadioButton(u"Fit Height"_s, RadioGroup1);
    RadioButton4->setObjectName(u"RadioButton4"_s);
    RadioButton5 = new QRadioButton(u"Fit Width"_s, RadioGroup1);
    RadioButton5->setObjectName(u"RadioButton5"_s);
    auto *sizes = new QVBoxLayout(RadioGroup1);
    sizes->addWidget(RadioButton3);
    sizes->addWidget(RadioButton4);
    sizes->addWidget(RadioButton5);
    RadioGroup1->hide();

    GroupBox2 = new QGroupBox(u"Text Recognition"_s, TabSheet1);
    GroupBox2->setObjectName(u"GroupBox2"_s);
    CheckBox3 = new QCheckBox(u"Recognise text in images"_s, GroupBox2);
    CheckBox3->setObjectName(u"CheckBox3"_s);
    auto *langs_label = new QLabel(u"Languages:"_s, GroupBox2);
    langs_label->setObjectName(u"Label2"_s);
    OcrLangs = new QListWidget(GroupBox2);
    OcrLangs->setObjectName(u"OcrLangs"_s);
    OcrLangs->setMaximumHeight(90);
    langs_label->setBuddy(OcrLangs);
    // The language list is usable only while recognition is on.
    connect(CheckBox3, &QCheckBox::toggled, OcrLangs, &QWidget::setEnabled);
    auto *ocr = new QVBoxLayout(GroupBox2);
    ocr->addWidget(CheckBox3);
    ocr->addWidget(langs_label);
    ocr->addWidget(OcrLangs);

    GroupBox3 = new QGroupBox(u"Database Server"_s, TabSheet1);
    GroupBox3->setObjectName(u"GroupBox3"_s);
    SpinEdit1 = new QSpinBox(GroupBox3);
    SpinEdit1->setObjectName(u"SpinEdit1"_s);
    // Values can therefore never return a timeout outside 1 to 600. A stored 900 is shown, and
    // saved on OK, as 600; values below 1 are mapped by Prepare before they reach the box.
    SpinEdit1->setRange(1, kMaxConnTimeout);
    auto *timeout_label = new QLabel(u"Connection timeout (seconds):"_s, GroupBox3);
    timeout_label->setObjectName(u"Label1"_s);
    timeout_label->setBuddy(SpinEdit1);
    auto *server = new QFormLayout(GroupBox3);
    server->addRow(timeout_label, SpinEdit1);

    auto *layout = new QVBoxLayout(TabSheet1);
    layout->addWidget(CheckBox1);
    layout->addWidget(GroupBox1);
    layout->addWidget(CheckBox2);
    layout->addWidget(RadioGroup1);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox3);
    layout->addStretch(1);
}

void Toptions::BuildQuickDocumentsPage()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(u"TabSheet2"_s);
    PageControl1->addTab(TabSheet2, u"QuickDocuments"_s);

    // One column, whole-row single selection and no sorting. The rows stay in the order
    // LoadQuickDocumentRows gives them, and the current item is the one the commands act on.
    q_list = new QTreeWidget(TabSheet2);
    q_list->setObjectName(u"q_list"_s);
    q_list->setColumnCount(1);
    q_list->setHeaderLabels({u"Name"_s});
    q_list->setRootIsDecorated(false);
    q_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    q_list->setSelectionMode(QAbstractItemView::SingleSelection);
    q_list->setSortingEnabled(false);
    q_list->header()->setSectionsClickable(false);
    // Renaming starts from the Rename command (F2 included), never from a click.
    q_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // itemChanged also fires while LoadQuickDocuments creates items and sets their icon, data and
    // flags; the loading_ flag makes QuickDocumentRenamed ignore those.
    connect(q_list, &QTreeWidget::itemChanged, this, &Toptions::QuickDocumentRenamed);

    Button4 = new QPushButton(u"Add..."_s, TabSheet2);
    Button4->setObjectName(u"Button4"_s);
    Button5 = new QPushButton(u"Rename"_s, TabSheet2);
    Button5->setObjectName(u"Button5"_s);
    Button6 = new QPushButton(u"Delete"_s, TabSheet2);
    Button6->setObjectName(u"Button6"_s);
    connect(Button4, &QPushButton::clicked, this, &Toptions::AddClick);
    connect(Button5, &QPushButton::clicked, this, &Toptions::RenameClick);
    connect(Button6, &QPushButton::clicked, this, &Toptions::DeleteClick);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Button4);
    buttons->addWidget(Button5);
    buttons->addWidget(Button6);
    buttons->addStretch(1);
    auto *layout = new QHBoxLayout(TabSheet2);
    layout->addWidget(q_list, 1);
    layout->addLayout(buttons);
}

// Neither pointer is owned. With no database, or a closed one, the list stays empty and Add and
// Delete return at once; Add also needs the chooser.
void Toptions::SetContext(xDocDatabase *db, Tdoc_typs *chooser)
{
    db_ = db;
    chooser_ = chooser;
}

// Called before each showing. It overwrites every control, returns to the General page and reads
// the quick documents again, so edits left by a cancelled showing do not carry over.
void Toptions::Prepare(const xOptionValues &v)
{
    CheckBox1->setChecked(v.use_compression);
    CheckBox2->setChecked(v.show_preview);
    RadioButton1->setChecked(v.img_sys_editor);
    // The two buttons are exclusive within GroupBox1, so checking the true one clears the other
    // and exactly one ends up checked.
    RadioButton2->setChecked(!v.img_sys_editor);
    Edit1->setText(v.img_editor);
    EditorChoiceChanged();
    // Any other value is shown as "Fit Width", as the preview treats it.
    (v.preview_size == 0   ? RadioButton3
     : v.preview_size == 1 ? RadioButton4
                           : RadioButton5)
        ->setChecked(true);
    // A value below 1 means the usual wait, and is shown as that.
    SpinEdit1->setValue(v.conn_timeout > 0 ? v.conn_timeout : kDefaultConnectTimeout);
    CheckBox3->setChecked(v.ocr_images);
    // Set directly because toggled does not fire when the box already had this state.
    OcrLangs->setEnabled(v.ocr_images);
    SetOcrLanguages(v.ocr_langs);
    PageControl1->setCurrentIndex(0);
    LoadQuickDocuments();
}

// Reads the controls back. conn_timeout is always within the spin box's range, and ocr_langs is
// never empty.
xOptionValues Toptions::Values() const
{
    xOptionValues v;
    v.use_compression = CheckBox1->isChecked();
    v.show_preview = CheckBox2->isChecked();
    // The inverse of Prepare's mapping: Actual 0, Fit Height 1, otherwise 2. A stored 7 is shown
    // as Fit Width and comes back here as 2.
    v.preview_size = RadioButton3->isChecked() ? 0 : RadioButton4->isChecked() ? 1 : 2;
    v.img_sys_editor = RadioButton1->isChecked();
    v.img_editor = Edit1->text();
    v.conn_timeout = SpinEdit1->value();
    v.ocr_images = CheckBox3->isChecked();
    v.ocr_langs = OcrLanguages();
    return v;
}

void Toptions::EditorChoiceChanged()
{
    // The path and the browse button are usable only with "Use specified"; the path text is kept
    // either way and saved by Values.
    const bool specified = RadioButton2->isChecked();
    Edit1->setEnabled(specified);
    Button3->setEnabled(specified);
}

void Toptions::BrowseClick()
{
    // The file dialog starts from the current path, and an empty result leaves the path as it was.
    const QString file = MsgBox::OpenFileName(this, u"Select Editor"_s, Edit1->text(), QString());
    if (!file.isEmpty())
        Edit1->setText(file);
}

void Toptions::SetOcrLanguages(const QString &languages)
{
    // Runs of +, commas, semicolons and whitespace all separate names, so "eng+deu, fra" gives
    // eng, deu and fra. The expression is static, so it is built only once.
    static const QRegularExpression separators(u"[+,;\\s]+"_s);
    const QStringList chosen = languages.split(separators, Qt::SkipEmptyParts);
    const QStringList installed = InstalledOcrLanguages();
    // Installed languages come first, in the order InstalledOcrLanguages returns them. Chosen ones
    // that are not installed follow, each listed once even if named twice.
    QStringList names = installed;
    // A chosen language whose data is missing stays listed (and chosen) so that OK does not drop it.
    for (const QString &lang : chosen) {
        if (!names.contains(lang))
            names.append(lang);
    }
    OcrLangs->clear();
    for (const QString &lang : names) {
        auto *item =
            new QListWidgetItem(installed.contains(lang) ? lang : lang + u" (not installed)"_s, OcrLangs);
        item->setData(Qt::UserRole, lang);
        // Checkable but not selectable: a click toggles the check state and nothing else.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(lang) ? Qt::Checked : Qt::Unchecked);
    }
}

QString Toptions::OcrLanguages() const
{
    // Names are joined in list order, so checking fra and eng, with eng listed first, gives
    // "eng+fra".
    QStringList chosen;
    for (int i = 0; i < OcrLangs->count(); ++i) {
        const QListWidgetItem *item = OcrLangs->item(i);
        if (item->checkState() == Qt::Checked)
            chosen.append(item->data(Qt::UserRole).toString());
    }
    // Recognition needs at least one language; none chosen means the usual ones.
    return chosen.isEmpty() ? QString::fromLatin1(kDefaultOcrLanguages) : chosen.join(u'+');
}

// Rebuilds the list from the database's rows; with no database or a closed one it is left empty.
// Each item keeps the stored name in UserRole, because its text changes during an edit, and Rename
// and Delete need the name as stored.
void Toptions::LoadQuickDocuments()
{
    loading_ = true;
    q_list->clear();
    if (db_ && db_->IsOpen()) {
        try {
            for (const xQuickDoc &doc : LoadQuickDocumentRows(*db_)) {
                auto *item = new QTreeWidgetItem(q_list, {doc.name});
                item->setIcon(0, QuickDocumentIcon(doc));
                item->setData(0, Qt::UserRole, doc.name);
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            }
        } catch (const xError &e) {
            // Cleared before the message box, so renames made afterwards are not ignored.
            loading_ = false;
            MsgBox::Error(this, e.message());
            return;
        }
    }
    loading_ = false;
}

// Rereads the list, then emits QuickDocumentsChanged so the menus can be built again from the new
// rows.
void Toptions::Changed()
{
    LoadQuickDocuments();
    emit QuickDocumentsChanged();
}

void Toptions::AddClick()
{
    // Needs an open database and a chooser; a null class returns without any change.
    if (!db_ || !db_->IsOpen() || !chooser_)
        return;
    IconPair icons;
    const xDocClass *cls = ChooseDocumentClass(*chooser_, &icons);
    if (!cls)
        return;
    try {
        // The row holds the class's user type name, its progId and the small icon the chooser
        // filled in. A false result shows a warning with the class name and returns without
        // rereading the list.
        if (!AddQuickDocument(*db_, {cls->userTypeName, cls->progId, icons.small})) {
            MsgBox::Warning(this, u"Folioquell"_s, cls->userTypeName + u'\n' + LangString(1031));
            return;
        }
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
        return;
    }
    Changed();
}

void Toptions::RenameClick()
{
    // Acts only on an item that is both current and selected.
    QTreeWidgetItem *item = q_list->currentItem();
    if (!item || !item->isSelected())
        return;
    // F2 may come while the General page is showing, so the page and focus move to the list before
    // the editor opens. editItem works despite NoEditTriggers because each item is flagged
    // editable.
    PageControl1->setCurrentWidget(TabSheet2);
    q_list->setFocus();
    q_list->editItem(item, 0);
}

void Toptions::QuickDocumentRenamed(QTreeWidgetItem *item, int column)
{
    // Only edits of the name column count; itemChanged during loading is skipped.
    if (loading_ || column != 0)
        return;
    const QString old_name = item->data(0, Qt::UserRole).toString();
    // Text longer than kQuickDocNameWidth characters is cut to that length before it is compared
    // or stored.
    const QString new_name = item->text(0).left(kQuickDocNameWidth);
    // The list is built again once the editor has let go of the item.
    QMetaObject::invokeMethod(
        this,
        [this, old_name, new_name] {
            // An empty or unchanged name, or no open database, only rereads the list, which puts
            // the stored name back. Clearing a row's name therefore shows it again as before.
            if (new_name.isEmpty() || new_name == old_name || !db_ || !db_->IsOpen()) {
                LoadQuickDocuments();
                return;
            }
            try {
                // A false result shows a warning with the new name; the list is reread in every
                // case, so it shows what the database holds.
                if (!RenameQuickDocument(*db_, old_name, new_name))
                    MsgBox::Warning(this, u"Folioquell"_s, new_name + u'\n' + LangString(1031));
            } catch (const xError &e) {
                MsgBox::Error(this, e.message());
            }
            Changed();
            // The first row becomes current, when there is one.
            if (q_list->topLevelItemCount() > 0)
                q_list->setCurrentItem(q_list->topLevelItem(0));
        },
        Qt::QueuedConnection);
}

void Toptions::DeleteClick()
{
    // Deletes by the name stored in UserRole, without asking; an error leaves the list as it was.
    QTreeWidgetItem *item = q_list->currentItem();
    if (!item || !item->isSelected() || !db_ || !db_->IsOpen())
        return;
    try {
        DeleteQuickDocument(*db_, item->data(0, Qt::UserRole).toString());
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
        return;
    }
    Changed();
}
