// Tests of the import wizard Timp_wiz offscreen on a real database: its steps with their titles, texts and
// enable rules, folders listed once, nested source folders dropped, documents excluded at step 3, the
// destination at step 4, and the whole command with its import.
#include "support/import_fixture.h"
#include "ui/folders/folder_tree.h"
#include "ui/import/imp_wiz_form.h"
#include "ui/shell/message_box.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_imp_wiz_form : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    int n_ = 0;

    QString Dir(const QString &what) { return scratch_.filePath(what + QString::number(++n_)); }

    static void AddFolder(Timp_wiz &wiz, const QString &path)
    {
        MsgBox::QueueFileNames({path});
        wiz.add_but->click();
    }

    static QStringList Listed(const Timp_wiz &wiz)
    {
        QStringList out;
        for (int i = 0; i < wiz.ListView1->topLevelItemCount(); ++i)
            out.append(wiz.ListView1->topLevelItem(i)->text(0));
        return out;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        MsgBox::SetUnattended(true);
    }
    void cleanup()
    {
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }
    void steps();
    void wholeCommand();
};

void tst_imp_wiz_form::steps()
{
    ImportFixture fx(Dir(u"db"_s));
    const QString disk =
        MakeDiskTree(Dir(u"disk"_s), {u"Docs/a.pdf"_s, u"Docs/Letters/b.pdf"_s, u"Docs/Letters/c.doc"_s,
                                      u"Docs2/d.pdf"_s, u"Docs2/README"_s, u"Other/x.txt"_s});
    Timp_wiz wiz;
    wiz.Prepare(&fx.db(), false, nullptr);
    wiz.show();

    // Step 1: every document type, checked; "Next" needs one.
    QCOMPARE(wiz.Step(), 1);
    QCOMPARE(wiz.Label2->text(), u"Step 1: Select Document Types"_s);
    QVERIFY(!wiz.prev_but->isEnabled());
    QVERIFY(wiz.next_but->isEnabled());
    QCOMPARE(wiz.next_but->text(), u"Next"_s);
    const int types = QueryValue(fx.link(), u"select count(*) from doc_typs"_s).toInt();
    QCOMPARE(wiz.CheckListBox1->count(), types);
    QCOMPARE(wiz.CheckListBox1->item(0)->text(), u"WordPad Documents (.WRI)"_s);
    for (int i = 0; i < types; ++i)
        wiz.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
    QVERIFY(!wiz.next_but->isEnabled());
    for (int i = 0; i < types; ++i) {
        const QString text = wiz.CheckListBox1->item(i)->text();
        if (text.endsWith(u"(.PDF)"_s) || text.endsWith(u"(.DOC)"_s))
            wiz.CheckListBox1->item(i)->setCheckState(Qt::Checked);
    }
    QVERIFY(wiz.next_but->isEnabled());
    wiz.next_but->click();

    // Step 2: source folders, each once.
    QCOMPARE(wiz.Step(), 2);
    QCOMPARE(wiz.ext_list, (QStringList{u".DOC"_s, u".PDF"_s}));
    QCOMPARE(wiz.Label2->text(), u"Step 2: Select Source Folders"_s);
    QVERIFY(wiz.prev_but->isEnabled());
    QVERIFY(!wiz.next_but->isEnabled());
    QVERIFY(!wiz.del_but->isEnabled());
    AddFolder(wiz, disk + u"/Docs"_s);
    AddFolder(wiz, disk + u"/Docs/Letters/"_s);
    AddFolder(wiz, disk + u"/Docs2"_s);
    AddFolder(wiz, disk + u"/Other"_s);
    AddFolder(wiz, disk + u"/Docs"_s);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text, u"This Folder already included"_s);
    QCOMPARE(Listed(wiz).size(), 4);
    QVERIFY(wiz.next_but->isEnabled() && wiz.del_but->isEnabled());
    wiz.ListView1->setCurrentItem(wiz.ListView1->topLevelItem(3));
    wiz.del_but->click(); // "Other" goes; the first folder is selected
    QCOMPARE(wiz.ListView1->currentItem(), wiz.ListView1->topLevelItem(0));
    wiz.next_but->click();

    // Step 3: Docs/Letters is inside Docs and leaves the list; Docs2 only looks alike and stays.
    QCOMPARE(wiz.Step(), 3);
    QCOMPARE(wiz.Label2->text(), u"Step 3: View Found Documents"_s);
    QCOMPARE(Listed(wiz), (QStringList{disk + u"/Docs"_s, disk + u"/Docs2"_s}));
    QCOMPARE(wiz.found_count(), 4);
    QCOMPARE(wiz.Label1->text(), u"4 document(s) found"_s);
    QCOMPARE(wiz.TreeView1->topLevelItemCount(), 2);
    QTreeWidgetItem *docs = wiz.TreeView1->topLevelItem(0);
    QCOMPARE(docs->text(0), disk + u"/Docs"_s);
    QCOMPARE(docs->data(0, Timp_wiz::ImageRole).toInt(), int(Timp_wiz::kRootImage));
    QCOMPARE(docs->child(0)->text(0), u"Letters"_s); // folders first
    QCOMPARE(docs->child(0)->childCount(), 2);
    // The last root is expanded, open and selected.
    QTreeWidgetItem *last = wiz.TreeView1->topLevelItem(1);
    QVERIFY(last->isExpanded());
    QCOMPARE(last->data(0, Timp_wiz::ImageRole).toInt(), int(Timp_wiz::kOpenFolderImage));
    QCOMPARE(wiz.TreeView1->currentItem(), last);
    QVERIFY(wiz.del_but2->isEnabled());
    // A collapsed folder shows the closed picture.
    docs->child(0)->setExpanded(true);
    docs->child(0)->setExpanded(false);
    QCOMPARE(docs->child(0)->data(0, Timp_wiz::ImageRole).toInt(), int(Timp_wiz::kClosedFolderImage));

    // Deleting a folder node lowers the count by its files.
    wiz.TreeView1->setCurrentItem(docs->child(0));
    wiz.del_but2->click();
    QCOMPARE(wiz.found_count(), 2);
    QCOMPARE(wiz.Label1->text(), u"2 document(s) found"_s);
    QCOMPARE(wiz.Tree().found_count, 2);
    // Going back keeps what was found; going forward scans again.
    wiz.prev_but->click();
    QCOMPARE(wiz.Step(), 2);
    QVERIFY(wiz.next_but->isEnabled());
    wiz.next_but->click();
    QCOMPARE(wiz.found_count(), 4);
    // Deleting everything disables "Delete" and "Next".
    while (wiz.TreeView1->topLevelItemCount() > 0) {
        wiz.TreeView1->setCurrentItem(wiz.TreeView1->topLevelItem(0));
        wiz.del_but2->click();
    }
    QVERIFY(!wiz.del_but2->isEnabled());
    QVERIFY(!wiz.next_but->isEnabled());
    QCOMPARE(wiz.Label1->text(), u"0 document(s) found"_s);
    wiz.prev_but->click();
    wiz.next_but->click();

    // Step 4: the destination; the folder tree only when "Place in selected folder" is chosen.
    wiz.next_but->click();
    QCOMPARE(wiz.Step(), 4);
    QCOMPARE(wiz.Label2->text(), u"Step 4: Select Documents Location"_s);
    QCOMPARE(wiz.next_but->text(), u"Finish"_s);
    QVERIFY(wiz.RadioButton1->isChecked());
    QVERIFY(!wiz.TreeView2->isEnabled());
    QCOMPARE(wiz.TreeView2->topLevelItemCount(), 1); // "Inbox", without the root node
    wiz.RadioButton2->click();
    QVERIFY(wiz.TreeView2->isEnabled());
    wiz.prev_but->click();
    QCOMPARE(wiz.Step(), 3);
    QCOMPARE(wiz.next_but->text(), u"Next"_s);
    wiz.next_but->click();
    // "Place in selected folder" without a selection is the top level.
    wiz.TreeView2->setCurrentItem(nullptr);
    wiz.next_but->click();
    QCOMPARE(wiz.result(), int(QDialog::Accepted));
    QCOMPARE(wiz.dest_id, 0);

    // A new run starts afresh at step 1; the destination choice stays.
    wiz.show();
    QCOMPARE(wiz.Step(), 1);
    QVERIFY(Listed(wiz).isEmpty());
    QCOMPARE(wiz.TreeView1->topLevelItemCount(), 0);
    QVERIFY(wiz.RadioButton2->isChecked());
    QVERIFY(wiz.TreeView2->isEnabled());
    // Cancel, and Escape, close it without a result; nothing was written.
    wiz.cancel_but->click();
    QCOMPARE(wiz.result(), int(QDialog::Rejected));
    wiz.show();
    wiz.setResult(QDialog::Accepted);
    QTest::keyClick(&wiz, Qt::Key_Escape);
    QVERIFY(!wiz.isVisible());
    QCOMPARE(wiz.result(), int(QDialog::Rejected));
    QCOMPARE(fx.store->count(u"folders"_s), 1);
}

void tst_imp_wiz_form::wholeCommand()
{
    ImportFixture fx(Dir(u"db"_s));
    const QString disk = MakeDiskTree(Dir(u"disk"_s), {u"Docs/a.pdf"_s, u"Docs/Sub/b.doc"_s});
    Timp_wiz wiz;
    // The wizard as a person fills it in: both types of the files, one folder, into "Inbox".
    MsgBox::QueueDialog([&](QDialog *) {
        wiz.show();
        wiz.next_but->click();
        AddFolder(wiz, disk + u"/Docs"_s);
        wiz.next_but->click();
        wiz.next_but->click();
        wiz.RadioButton2->click();
        wiz.TreeView2->setCurrentItem(FindFolderNode(wiz.TreeView2, kTestFolder));
        wiz.next_but->click();
        wiz.hide();
        return wiz.result();
    });
    const xImportOutcome out = RunImportWizard(wiz, fx.env);
    QCOMPARE(wiz.dest_id, kTestFolder);
    QCOMPARE(out.folders.size(), 1);
    QCOMPARE(out.documents.size(), 2);
    QCOMPARE(fx.Contents(kTestFolder), (QStringList{disk + u"/Docs/"_s, u"  Sub/"_s, u"    b"_s, u"  a"_s}));
    QCOMPARE(wiz.TreeView1->topLevelItemCount(), 0); // the tree went to the import

    // Cancelled: nothing happens.
    MsgBox::QueueDialog([](QDialog *) { return int(QDialog::Rejected); });
    QVERIFY(RunImportWizard(wiz, fx.env).documents.isEmpty());
    QCOMPARE(fx.store->count(u"doc"_s), 2);
}

QTEST_MAIN(tst_imp_wiz_form)
#include "tst_imp_wiz_form.moc"
