// Window Tsearch_form: "Search": the keyword, what to search in, the folders, the document types; "Ok"
// runs the search through the results panel.
#include "ui/search/search_form.h"

#include "core/search/recognition_queue.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/folders/dts_form.h"
#include "ui/search/search_results_pane.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Sets a widget's object name and returns the widget, so each control is created and named in one
// expression; the language file keys below, such as search_form_CheckBox9_caption, follow these
// names.
template <class W> W *Named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

Tsearch_form::Tsearch_form(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"search_form"_s);
    setWindowTitle(u"Search"_s);
    // A fixed single border with only the system menu.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    // The controls are created without a parent and become children of the dialog when the layouts
    // below are set on it.
    Label1 = Named(new QLabel(u"Search keyword:"_s), u"Label1"_s);
    Edit1 = Named(new QLineEdit, u"Edit1"_s);
    Button1 = Named(new QPushButton(u"Ok"_s), u"Button1"_s);
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(u"Cancel"_s), u"Button2"_s);
    CheckBox1 = Named(new QCheckBox(u"Search in document name"_s), u"CheckBox1"_s);
    CheckBox2 = Named(new QCheckBox(u"Search in document notes"_s), u"CheckBox2"_s);
    CheckBox3 = Named(new QCheckBox(u"Case Insensitive"_s), u"CheckBox3"_s);
    CheckBox4 = Named(new QCheckBox(u"Whole words only"_s), u"CheckBox4"_s);
    // Name, notes and case insensitivity start checked; whole words starts unchecked.
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(true);

    GroupBox1 = Named(new QGroupBox(u"Folders"_s), u"GroupBox1"_s);
    RadioButton1 = Named(new QRadioButton(u"All folders"_s), u"RadioButton1"_s);
    RadioButton2 = Named(new QRadioButton(u"Selected folder"_s), u"RadioButton2"_s);
    // "All folders" is the starting choice, so "Select..." and the folder name start disabled.
    RadioButton1->setChecked(true);
    Button3 = Named(new QPushButton(u"Select..."_s), u"Button3"_s);
    Button3->setEnabled(false);
    Label2 = Named(new QLabel(u"Folder name:"_s), u"Label2"_s);
    Edit2 = Named(new QLineEdit, u"Edit2"_s);
    Edit2->setEnabled(false);
    Edit2->setReadOnly(true);
    // The read-only folder field gets the button colour as its base colour, both enabled and
    // disabled, so it looks like a display rather than an input.
    QPalette face = Edit2->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    face.setColor(QPalette::Disabled, QPalette::Base, face.color(QPalette::Button));
    Edit2->setPalette(face);
    auto *folders = new QGridLayout(GroupBox1);
    folders->addWidget(RadioButton1, 0, 0);
    folders->addWidget(RadioButton2, 1, 0);
    folders->addWidget(Button3, 1, 1);
    folders->addWidget(Label2, 2, 0, 1, 2);
    folders->addWidget(Edit2, 3, 0, 1, 2);

    GroupBox2 = Named(new QGroupBox(u"Document types"_s), u"GroupBox2"_s);
    CheckBox5 = Named(new QCheckBox(u"Search in MS Word documents"_s), u"CheckBox5"_s);
    CheckBox6 = Named(new QCheckBox(u"Search in Excel documents"_s), u"CheckBox6"_s);
    // Slides and notes of presentations (language file key search_form_CheckBox9_caption).
    CheckBox9 = Named(new QCheckBox(u"Search in presentations"_s), u"CheckBox9"_s);
    // Of the document types, only presentations start checked.
    CheckBox9->setChecked(true);
    CheckBox7 = Named(new QCheckBox(u"Search in PDF documents"_s), u"CheckBox7"_s);
    // The text of scanned pages and imported pictures, as recognised (language file key
    // search_form_CheckBox8_caption).
    CheckBox8 = Named(new QCheckBox(u"Search in images (recognised text)"_s), u"CheckBox8"_s);
    auto *types = new QVBoxLayout(GroupBox2);
    types->addWidget(CheckBox5);
    types->addWidget(CheckBox6);
    types->addWidget(CheckBox9);
    types->addWidget(CheckBox7);
    types->addWidget(CheckBox8);

    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    auto *boxes = new QGridLayout;
    boxes->addWidget(CheckBox1, 0, 0);
    boxes->addWidget(CheckBox2, 0, 1);
    boxes->addWidget(CheckBox3, 1, 0);
    boxes->addWidget(CheckBox4, 1, 1);
    layout->addLayout(boxes);
    auto *groups = new QHBoxLayout;
    groups->addWidget(GroupBox1, 1);
    groups->addWidget(GroupBox2, 1);
    layout->addLayout(groups);
    layout->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, which matches the fixed border set
    // by the window flags.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &Tsearch_form::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &Tsearch_form::Button3Click);
    // RadioButton1Click / RadioButton2Click: only "Select..." follows them.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { Button3->setEnabled(false); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { Button3->setEnabled(true); });

    // The dialog sees key presses before its controls.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // The dialog also filters its own events, so keys reach eventFilter even when no child has
    // focus. Only widgets that exist at this point carry the filter.
    installEventFilter(this);
    // Runs after every control exists and has its name, so each one can get its translated
    // caption.
    ApplyLanguage(this);
}

// The pointers are stored as given and not owned. Any of them may be null: Button1Click checks
// pane_, Button3Click checks db_ and chooser_, and Options checks settings_.
void Tsearch_form::SetContext(xDocDatabase *db, Tdts_form *chooser, xSearchResultsPane *pane,
                              const xRegValues *settings)
{
    db_ = db;
    chooser_ = chooser;
    pane_ = pane;
    settings_ = settings;
}

xSearchOptions Tsearch_form::Options() const
{
    xSearchOptions o;
    o.keyword = Edit1->text();
    o.in_name = CheckBox1->isChecked();
    o.in_notes = CheckBox2->isChecked();
    o.case_insensitive = CheckBox3->isChecked();
    o.whole_words = CheckBox4->isChecked();
    o.word = CheckBox5->isChecked();
    o.excel = CheckBox6->isChecked();
    o.presentations = CheckBox9->isChecked();
    o.pdf = CheckBox7->isChecked();
    o.images = CheckBox8->isChecked();
    // Pictures and scanned pages whose text is missing are read before the search, whether or not the
    // background recognition runs.
    if (o.pdf || o.images)
        o.ocr_languages = settings_ ? OcrLanguages(*settings_)
                                    : UsableOcrLanguages(QString::fromLatin1(kDefaultOcrLanguages));
    o.selected_folder = RadioButton2->isChecked();
    // The last chosen folder is copied whichever radio button is set; selected_folder tells which
    // choice was made.
    o.folder_id = chosen_folder;
    o.include_subfolders = include_subfolders;
    return o;
}

void Tsearch_form::Button1Click()
{
    // The dialog hides before the search starts, and accept() closes it whatever the outcome, even
    // when no pane is set.
    hide();
    const xSearchOptions o = Options();
    if (pane_) {
        // "Selected folder" with no folder chosen: BeginSearch clears the earlier results and a
        // warning replaces the search.
        if (o.selected_folder && chosen_folder == 0) {
            pane_->BeginSearch();
            MsgBox::Warning(parentWidget(), LangString(1002), LangString(1038));
        } else {
            pane_->RunSearch(o);
        }
    }
    accept();
}

void Tsearch_form::ForgetFolder()
{
    chosen_folder = 0;
    include_subfolders = true;
    Edit2->clear();
    RadioButton1->setChecked(true);
    Button3->setEnabled(false);
}

void Tsearch_form::Button3Click()
{
    // Reset first, so a cancelled choice, or a missing database or chooser, leaves no folder
    // chosen.
    chosen_folder = 0;
    if (!db_ || !chooser_)
        return;
    bool subfolders = true;
    // The tree's order as the user has it now ("Sort by Name" may have changed since the window opened).
    const bool sort_by_name = settings_ && settings_->AsBoolean(u"sort_folders"_s);
    const int folder = ChooseFolder(*chooser_, *db_, sort_by_name, true, &subfolders);
    // A result of 0 means no folder was chosen.
    if (folder == 0)
        return;
    chosen_folder = folder;
    include_subfolders = subfolders;
    // The name shown comes from the chooser tree's current item, taken as the folder just chosen.
    if (const QTreeWidgetItem *node = chooser_->tree_nav->currentItem())
        Edit2->setText(node->text(0));
}

bool Tsearch_form::eventFilter(QObject *watched, QEvent *event)
{
    // Since every child carries this filter, Return or Enter runs the search and Escape cancels
    // from any control, before the control sees the key. While the dialog is hidden, keys pass
    // through unchanged.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key == Qt::Key_F1) {
            emit HelpRequested();
            return true;
        }
    }
    return xLangDialog::eventFilter(watched, event);
}

void Tsearch_form::showEvent(QShowEvent *event)
{
    // The base handler runs first. Centring uses the dialog's current size: with an available area
    // of 0,0 1920x1040 (centre 959,519) and a 400x300 dialog (centre 199,149), it moves to
    // 760,370.
    xLangDialog::showEvent(event);
    // Centred on the screen; the keyword field has the focus.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    Edit1->setFocus();
}
