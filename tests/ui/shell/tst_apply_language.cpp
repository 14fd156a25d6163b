// Tests of applying a language file to a small window: captions, hints, edit texts, items, lines, radio group,
// list-view columns, status-bar panels, actions and menus, keyed by the form's and the components' names.
#include "core/shell/lang.h"
#include "ui/shell/apply_language.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An INI-style language file: a [STRINGS] section, then one section per form with keys built as
// form_component_property. List values separate their fields with backquotes, and hints separate
// the tool tip from the status tip with '|'. Several entries are edge cases the tests check: "--"
// and a whitespace-only caption must keep the designed text. Edit1 has both _caption and _text.
// ListView1 has an empty middle field. ListView2 and StatusBar1 have more fields than targets. The
// Panel1_Label3 and Other1 keys must match nothing.
const char kLanguageFile[] =
    "[STRINGS]\n"
    "Warning=Attention\n"
    "[test_form]\n"
    "test_form_caption=Translated dialog\n"
    "test_form_Button1_caption=Find\n"
    "test_form_Button1_hint=Start|Starts the search\n"
    "test_form_Button2_hint=Both parts\n"
    "test_form_Label1_caption=--\n"
    "test_form_Label2_caption= \t \n"
    "test_form_Label3_caption=Nested label\n"
    "test_form_Edit1_caption=From caption\n"
    "test_form_Edit1_text=From text\n"
    "test_form_ListBox1_items.strings=one`two`three\n"
    "test_form_CheckList1_items.strings=alpha`beta\n"
    "test_form_ComboBox1_items.strings=red`green`blue\n"
    "test_form_ComboBox1_text=green\n"
    "test_form_Memo1_lines.strings=first line`second line\n"
    "test_form_RadioGroup1_caption=Kind\n"
    "test_form_RadioGroup1_items.strings=Local`Server\n"
    "test_form_ListView1_columns=Name``Size\n"
    "test_form_ListView2_columns=A`B`C`D`E`F`G\n"
    "test_form_StatusBar1_panels=Ready`More`Too many\n"
    "test_form_Action1_caption=&Open\n"
    "test_form_Action1_hint=Open|Opens a document\n"
    "test_form_Menu1_caption=&File\n"
    "test_form_Item1_caption=E&xit\n"
    "test_form_TabSheet1_caption=General\n"
    "test_form_Panel1_Label3_caption=not a key: nesting adds nothing\n"
    "test_form_Other1_caption=must not reach another form\n"
    "[other_form]\n"
    "other_form_Button1_caption=Other\n";

// A window built like a designed form: every component named, some nested in layout widgets.
struct TestForm
{
    // Its objectName "test_form" selects the section. It owns every widget below through Qt
    // parenting, so destroying the TestForm frees them all.
    QDialog form;
    // Plain pointers to children of form; they are valid only as long as form lives.
    QPushButton *button1, *button2, *other_button;
    QLabel *label1, *label2, *label3;
    QLineEdit *edit1;
    QListWidget *list1, *check_list1;
    QComboBox *combo1;
    QPlainTextEdit *memo1;
    QGroupBox *radio_group1;
    // Three radio buttons with no names, so only their order in the group can pair them with the
    // "Local`Server" fields.
    QRadioButton *radios[3];
    QTreeWidget *list_view1, *list_view2;
    QStatusBar *status_bar1;
    QAction *action1, *item1;
    QMenu *menu1;
    QTabWidget *tabs;
    QWidget *tab_sheet1;
    // A second dialog parented to form; otherFormsAreLeftAlone checks that applying the language
    // to form does not reach into it.
    QDialog *other_form;

    // Creates a T under parent, gives it the name (empty for unnamed helper widgets) and adds it
    // to layout when one is given. A null layout leaves the widget unplaced, as with other_button.
    template <class T> static T *Make(QWidget *parent, const char *name, QLayout *layout)
    {
        auto *w = new T(parent);
        w->setObjectName(QString::fromLatin1(name));
        if (layout)
            layout->addWidget(w);
        return w;
    }

    // Each component gets a designed text that differs from the file's, so a test can tell a
    // translated text from an untouched one.
    TestForm()
    {
        form.setObjectName(QStringLiteral("test_form"));
        form.setWindowTitle(QStringLiteral("Designed dialog"));
        auto *top = new QVBoxLayout(&form);

        button1 = Make<QPushButton>(&form, "Button1", top);
        button1->setText(QStringLiteral("Ok"));
        button2 = Make<QPushButton>(&form, "Button2", top);
        label1 = Make<QLabel>(&form, "Label1", top);
        label1->setText(QStringLiteral("Designed label"));
        label2 = Make<QLabel>(&form, "Label2", top);
        label2->setText(QStringLiteral("Second label"));

        // A layout panel with a nested label: the key is still test_form_Label3_caption.
        auto *panel = Make<QGroupBox>(&form, "Panel1", top);
        auto *panel_layout = new QVBoxLayout(panel);
        // An unnamed widget between Panel1 and Label3. Neither the named panel nor this unnamed
        // level may add to Label3's key.
        auto *inner = Make<QWidget>(panel, "", panel_layout);
        auto *inner_layout = new QVBoxLayout(inner);
        label3 = Make<QLabel>(inner, "Label3", inner_layout);

        edit1 = Make<QLineEdit>(&form, "Edit1", top);
        list1 = Make<QListWidget>(&form, "ListBox1", top);
        list1->addItems({QStringLiteral("a"), QStringLiteral("b")});
        check_list1 = Make<QListWidget>(&form, "CheckList1", top);
        // Three checkable rows, Checked, Unchecked, Checked, against two names in the file.
        // kindTexts expects two rows that keep the first two states by position.
        for (const auto state : {Qt::Checked, Qt::Unchecked, Qt::Checked}) {
            auto *item = new QListWidgetItem(QStringLiteral("x"), check_list1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(state);
        }
        combo1 = Make<QComboBox>(&form, "ComboBox1", top);
        // The data 10 and 20 lets kindTexts check that row 1 keeps its data after the file
        // supplies three items.
        combo1->addItem(QStringLiteral("r"), 10);
        combo1->addItem(QStringLiteral("g"), 20);
        memo1 = Make<QPlainTextEdit>(&form, "Memo1", top);

        radio_group1 = Make<QGroupBox>(&form, "RadioGroup1", top);
        // The dynamic property set here goes with the expectation that the items.strings fields
        // land on the group's buttons in order.
        radio_group1->setProperty("radio_group", true);
        auto *radio_layout = new QVBoxLayout(radio_group1);
        for (int i = 0; i < 3; ++i) {
            radios[i] = Make<QRadioButton>(radio_group1, "", radio_layout);
            radios[i]->setText(QStringLiteral("r%1").arg(i));
        }

        list_view1 = Make<QTreeWidget>(&form, "ListView1", top);
        // Five columns against "Name``Size": the empty second field stops the renaming after one
        // column.
        list_view1->setHeaderLabels({QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2"),
                                     QStringLiteral("c3"), QStringLiteral("c4")});
        list_view2 = Make<QTreeWidget>(&form, "ListView2", top);
        // Two columns against seven fields: the expected result is still two columns.
        list_view2->setHeaderLabels({QStringLiteral("c0"), QStringLiteral("c1")});

        status_bar1 = Make<QStatusBar>(&form, "StatusBar1", top);
        auto *panel0 = new QLabel(QStringLiteral("p0"));
        auto *panel1 = new QLabel(QStringLiteral("p1"));
        // One normal and one permanent panel, both QLabels. The file's three fields meet two
        // panels, so "Too many" must be dropped.
        status_bar1->addWidget(panel0);
        status_bar1->addPermanentWidget(panel1);

        // An action outside any layout, found only as a child object of the form.
        action1 = new QAction(QStringLiteral("Open designed"), &form);
        action1->setObjectName(QStringLiteral("Action1"));
        menu1 = new QMenu(QStringLiteral("Menu designed"), &form);
        menu1->setObjectName(QStringLiteral("Menu1"));
        // Parented to menu1 rather than to the form, yet keyed as test_form_Item1.
        item1 = new QAction(QStringLiteral("Exit designed"), menu1);
        item1->setObjectName(QStringLiteral("Item1"));
        menu1->addAction(item1);

        tabs = Make<QTabWidget>(&form, "PageControl1", top);
        // Created without a parent. addTab reparents it into the tab widget, and the file's
        // TabSheet1 caption is expected as the tab's text.
        tab_sheet1 = new QWidget;
        tab_sheet1->setObjectName(QStringLiteral("TabSheet1"));
        tabs->addTab(tab_sheet1, QStringLiteral("Tab designed"));

        // Another form owned by this one keeps its own section.
        other_form = new QDialog(&form);
        // Named Other1, so the form's test_form_Other1_caption entry must not retitle it. Its own
        // section would be [Other1], which the file lacks.
        other_form->setObjectName(QStringLiteral("Other1"));
        other_form->setWindowTitle(QStringLiteral("Other designed"));
        // Shares the name Button1 with the form's button; only the section decides which caption
        // applies.
        other_button = Make<QPushButton>(other_form, "Button1", nullptr);
        other_button->setText(QStringLiteral("Other Ok"));
    }
};

// Collects the row texts in order, for comparison against a QStringList.
QStringList Items(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Reads the header labels by index, bounded by columnCount, so added columns would show up in the
// comparison.
QStringList Columns(QTreeWidget *view)
{
    QStringList texts;
    for (int i = 0; i < view->columnCount(); ++i)
        texts.append(view->headerItem()->text(i));
    return texts;
}

} // namespace

class tst_ApplyLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Clears the path that initTestCase set.
    void cleanupTestCase() { SetLangPath(QString()); }

    void captionsAndHints();
    void kindTexts();
    void columnsAndPanels();
    void actionsMenusAndPages();
    void otherFormsAreLeftAlone();
    void applyingTwiceGivesTheSame();
    void noFileLeavesDesignedTexts();
    void setHint();

private:
    // Holds the language file for the whole run; the folder is removed when the test object is
    // destroyed.
    QTemporaryDir dir_;
};

// Writes the file once and points SetLangPath at it, so every test reads the same sections.
void tst_ApplyLanguage::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath(QStringLiteral("pvx_rus.lng"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Writes the C string up to, not including, its terminating null.
    f.write(kLanguageFile);
    f.close();
    SetLangPath(path);
}

// Button2's hint has no '|', so both tips get the whole text. "--" and a whitespace-only value
// leave the designed label texts.
void tst_ApplyLanguage::captionsAndHints()
{
    TestForm t;
    ApplyLanguage(&t.form);
    QCOMPARE(t.form.windowTitle(), QStringLiteral("Translated dialog"));
    QCOMPARE(t.button1->text(), QStringLiteral("Find"));
    QCOMPARE(t.button1->toolTip(), QStringLiteral("Start"));
    QCOMPARE(t.button1->statusTip(), QStringLiteral("Starts the search"));
    QCOMPARE(t.button2->toolTip(), QStringLiteral("Both parts"));
    QCOMPARE(t.button2->statusTip(), QStringLiteral("Both parts"));
    QCOMPARE(t.label1->text(), QStringLiteral("Designed label")); // "--"
    QCOMPARE(t.label2->text(), QStringLiteral("Second label"));   // blank
    QCOMPARE(t.label3->text(), QStringLiteral("Nested label"));   // layout nesting adds nothing to the key
    QCOMPARE(t.radio_group1->title(), QStringLiteral("Kind"));
}

void tst_ApplyLanguage::kindTexts()
{
    TestForm t;
    ApplyLanguage(&t.form);
    // Edit1 has both keys; the expected "From text" shows that _text, read after _caption, wins.
    QCOMPARE(t.edit1->text(), QStringLiteral("From text")); // "_text" comes after "_caption"
    QCOMPARE(Items(t.list1), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));

    QCOMPARE(Items(t.check_list1), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    QCOMPARE(t.check_list1->item(0)->checkState(), Qt::Checked);
    QCOMPARE(t.check_list1->item(1)->checkState(), Qt::Unchecked);

    QCOMPARE(t.combo1->count(), 3);
    QCOMPARE(t.combo1->itemText(0), QStringLiteral("red"));
    QCOMPARE(t.combo1->itemText(2), QStringLiteral("blue"));
    // Row 1 keeps its data, 20, while its text changes.
    QCOMPARE(t.combo1->itemData(1).toInt(), 20); // data stays with its row
    QCOMPARE(t.combo1->currentText(), QStringLiteral("green"));

    QCOMPARE(t.memo1->toPlainText(), QStringLiteral("first line\nsecond line"));

    QCOMPARE(t.radios[0]->text(), QStringLiteral("Local"));
    QCOMPARE(t.radios[1]->text(), QStringLiteral("Server"));
    QCOMPARE(t.radios[2]->text(), QStringLiteral("r2")); // no button is added or removed
}

void tst_ApplyLanguage::columnsAndPanels()
{
    TestForm t;
    ApplyLanguage(&t.form);
    // "Name``Size": the empty second field stops the columns, so only the first changes.
    QCOMPARE(Columns(t.list_view1), (QStringList{QStringLiteral("Name"), QStringLiteral("c1"), QStringLiteral("c2"),
                                                QStringLiteral("c3"), QStringLiteral("c4")}));
    // More fields than columns: no column is added.
    QCOMPARE(Columns(t.list_view2), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // Direct children only, in the order they were added: p0 first, then the permanent p1.
    const QList<QLabel *> panels = t.status_bar1->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 2);
    QCOMPARE(panels.at(0)->text(), QStringLiteral("Ready"));
    QCOMPARE(panels.at(1)->text(), QStringLiteral("More"));
}

void tst_ApplyLanguage::actionsMenusAndPages()
{
    TestForm t;
    ApplyLanguage(&t.form);
    QCOMPARE(t.action1->text(), QStringLiteral("&Open"));
    QCOMPARE(t.action1->toolTip(), QStringLiteral("Open"));
    QCOMPARE(t.action1->statusTip(), QStringLiteral("Opens a document"));
    QCOMPARE(t.menu1->title(), QStringLiteral("&File"));
    // The title and the menu's action text are both expected to change, so a menu bar shows the
    // translated text too.
    QCOMPARE(t.menu1->menuAction()->text(), QStringLiteral("&File"));
    QCOMPARE(t.item1->text(), QStringLiteral("E&xit")); // an action of a menu is still a component of the form
    QCOMPARE(t.tabs->tabText(0), QStringLiteral("General"));
}

void tst_ApplyLanguage::otherFormsAreLeftAlone()
{
    TestForm t;
    ApplyLanguage(&t.form);
    QCOMPARE(t.other_form->windowTitle(), QStringLiteral("Other designed"));
    QCOMPARE(t.other_button->text(), QStringLiteral("Other Ok"));
    // Applying to the nested dialog uses its own name as the section. [Other1] is absent, so
    // nothing changes.
    ApplyLanguage(t.other_form); // its own name is its section: "Other1", which the file does not hold
    QCOMPARE(t.other_button->text(), QStringLiteral("Other Ok"));
    // Renaming the dialog selects the [other_form] section, whose Button1 caption then applies.
    t.other_form->setObjectName(QStringLiteral("other_form"));
    ApplyLanguage(t.other_form);
    QCOMPARE(t.other_button->text(), QStringLiteral("Other"));
}

// A second application restores a caption that code changed and does not append list or combo
// items again: the counts stay 3, 2 and 3.
void tst_ApplyLanguage::applyingTwiceGivesTheSame()
{
    TestForm t;
    ApplyLanguage(&t.form);
    t.button1->setText(QStringLiteral("Changed by code"));
    ApplyLanguage(&t.form);
    QCOMPARE(t.button1->text(), QStringLiteral("Find"));
    QCOMPARE(Items(t.list1).size(), 3);
    QCOMPARE(Items(t.check_list1).size(), 2);
    QCOMPARE(t.combo1->count(), 3);
}

void tst_ApplyLanguage::noFileLeavesDesignedTexts()
{
    const QString path = LangPath();
    // Points at a file that does not exist. The old path is restored before any check, so a
    // failing QCOMPARE, which returns early, cannot leave later tests on the missing file.
    SetLangPath(dir_.filePath(QStringLiteral("missing.lng")));
    TestForm t;
    ApplyLanguage(&t.form);
    SetLangPath(path);
    QCOMPARE(t.form.windowTitle(), QStringLiteral("Designed dialog"));
    QCOMPARE(t.button1->text(), QStringLiteral("Ok"));
    QCOMPARE(Columns(t.list_view1).first(), QStringLiteral("c0"));
    // After the path is restored, LangString reads the written file again.
    QCOMPARE(LangString(1002), QStringLiteral("Attention"));
}

void tst_ApplyLanguage::setHint()
{
    QLabel label;
    // Only the first '|' splits: "Tip|Status|more" gives the tool tip "Tip" and the status tip
    // "Status|more". An empty part before '|' gives an empty tool tip.
    SetHint(&label, QStringLiteral("Tip|Status|more"));
    QCOMPARE(label.toolTip(), QStringLiteral("Tip"));
    QCOMPARE(label.statusTip(), QStringLiteral("Status|more"));
    SetHint(&label, QStringLiteral("|Only status"));
    QCOMPARE(label.toolTip(), QString());
    QCOMPARE(label.statusTip(), QStringLiteral("Only status"));
    QAction action(QStringLiteral("a"));
    // SetCaption on a QAction sets its text.
    SetCaption(&action, QStringLiteral("b"));
    QCOMPARE(action.text(), QStringLiteral("b"));
}

QTEST_MAIN(tst_ApplyLanguage)
#include "tst_apply_language.moc"
