// Widget tests of the search dialog and the results panel, offscreen: controls and their first state,
// Enter and Escape, texts 1038 and 1040, the folder choice reaching every depth, a PDF's text found after
// its extraction, a picture found by its recognised text, "x", "Ok" again while a search runs, and a search
// whose extraction was stopped.
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/ocr/text_recognition.h"
#include "core/search/text_store.h"
#include "core/shell/reg_vals.h"
#include "support/office_fixtures.h"
#include "support/test_sources.h"
#include "support/text_page.h"
#include "ui/docs/doc_list_model.h"
#include "ui/folders/dts_form.h"
#include "ui/search/search_form.h"
#include "ui/search/search_results_pane.h"
#include "ui/shell/message_box.h"

#include <QBuffer>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_search_form : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    xDocDatabase db_;
    std::unique_ptr<Tsearch_form> form_;
    std::unique_ptr<Tdts_form> chooser_;
    std::unique_ptr<xSearchResultsPane> pane_;

    void AddDocument(int id, int folder, const QString &name, const QString &cls, const QByteArray &content)
    {
        xDbLink &link = *db_.Link();
        link.Exec(u"insert into doc (name, id, document, doc_type, compressed) values (?, ?, ?, '0', 0)"_s,
                  {cls, id, content});
        link.Exec(
            u"insert into doc_refs (folder_id, doc_id, doc_name, doc_type, doc_size, d_created, d_modified) "
            u"values (?, ?, ?, 'T', ?, ?, ?)"_s,
            {folder, id, name, int(content.size()), QDateTime(QDate(2024, 5, 1), QTime(9, 30)),
             QDateTime(QDate(2024, 5, 2), QTime(10, 0))});
        link.Exec(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {folder, id});
    }
    // Runs "Ok" and waits for the results.
    int Search()
    {
        QSignalSpy done(pane_.get(), &xSearchResultsPane::SearchFinished);
        form_->Button1Click();
        if (!done.wait(60000))
            return -1;
        return done.first().first().toInt();
    }

private slots:
    void initTestCase();
    void init();
    void controls_data();
    void controls();
    void enterAndEscape();
    void noFolderChosen();
    void nothingFound();
    void folderChoiceReachesEveryDepth();
    void pdfContentAndClose();
    void imageContent();
    void chooserFollowsSortSetting();
    void searchStartedAgain();
    void stoppedSearchSaysSo();
};

void tst_search_form::initTestCase()
{
    MsgBox::SetUnattended(true);
    CreateDatabase(dir_.path(), DataSourceType::Local);
    xDbSettings settings;
    settings.db_path = dir_.path();
    db_.OpenDatabase(settings);
    // Folders 1 > 2 > 3 > 4; documents in the grandchild (3) and the great-grandchild (4) of folder 1.
    for (const auto &[id, parent] : QList<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 0}})
        db_.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values (?, ?, ?)"_s,
                         {u"Folder %1"_s.arg(id), id, parent});
    AddDocument(1, 3, u"Heron report"_s, u"Package"_s, "x");
    AddDocument(2, 4, u"Heron deep"_s, u"Package"_s, "x");
    AddDocument(3, 5, u"Survey"_s, u"PVX.PDF.1"_s, fq_office::Pdf({u"A Kingfisher was seen"_s}));
    form_ = std::make_unique<Tsearch_form>();
    chooser_ = std::make_unique<Tdts_form>();
    pane_ = std::make_unique<xSearchResultsPane>();
    pane_->AttachDatabase(&db_);
    form_->SetContext(&db_, chooser_.get(), pane_.get());
}

void tst_search_form::init()
{
    MsgBox::ClearHooks();
    MsgBox::SetUnattended(true);
    form_->RadioButton1->setChecked(true);
    form_->Button3->setEnabled(false);
    form_->chosen_folder = 0;
    form_->CheckBox7->setChecked(false);
    form_->CheckBox8->setChecked(false);
}

void tst_search_form::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("checked"); // -1: not a check box or radio button
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Label1") << u"Label1"_s << u"Search keyword:"_s << -1 << true;
    QTest::newRow("Button1") << u"Button1"_s << u"Ok"_s << -1 << true;
    QTest::newRow("Button2") << u"Button2"_s << u"Cancel"_s << -1 << true;
    QTest::newRow("CheckBox1") << u"CheckBox1"_s << u"Search in document name"_s << 1 << true;
    QTest::newRow("CheckBox2") << u"CheckBox2"_s << u"Search in document notes"_s << 1 << true;
    QTest::newRow("CheckBox3") << u"CheckBox3"_s << u"Case Insensitive"_s << 1 << true;
    QTest::newRow("CheckBox4") << u"CheckBox4"_s << u"Whole words only"_s << 0 << true;
    QTest::newRow("GroupBox1") << u"GroupBox1"_s << u"Folders"_s << -1 << true;
    QTest::newRow("RadioButton1") << u"RadioButton1"_s << u"All folders"_s << 1 << true;
    QTest::newRow("RadioButton2") << u"RadioButton2"_s << u"Selected folder"_s << 0 << true;
    QTest::newRow("Button3") << u"Button3"_s << u"Select..."_s << -1 << false;
    QTest::newRow("Label2") << u"Label2"_s << u"Folder name:"_s << -1 << true;
    QTest::newRow("Edit2") << u"Edit2"_s << QString() << -1 << false;
    QTest::newRow("GroupBox2") << u"GroupBox2"_s << u"Document types"_s << -1 << true;
    QTest::newRow("CheckBox5") << u"CheckBox5"_s << u"Search in MS Word documents"_s << 0 << true;
    QTest::newRow("CheckBox6") << u"CheckBox6"_s << u"Search in Excel documents"_s << 0 << true;
    QTest::newRow("CheckBox7") << u"CheckBox7"_s << u"Search in PDF documents"_s << 0 << true;
    QTest::newRow("CheckBox8") << u"CheckBox8"_s << u"Search in images (recognised text)"_s << 0 << true;
    QTest::newRow("CheckBox9") << u"CheckBox9"_s << u"Search in presentations"_s << 1 << true;
}

void tst_search_form::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, checked);
    QFETCH(bool, enabled);
    Tsearch_form fresh;
    QCOMPARE(fresh.objectName(), u"search_form"_s);
    QCOMPARE(fresh.windowTitle(), u"Search"_s);
    QWidget *w = fresh.findChild<QWidget *>(name);
    QVERIFY(w);
    QString shown;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        shown = b->text();
    else if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        shown = g->title();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        shown = e->text();
    QCOMPARE(shown, text);
    if (checked >= 0)
        QCOMPARE(qobject_cast<QAbstractButton *>(w)->isChecked(), checked == 1);
    QCOMPARE(w->isEnabled(), enabled);
    // The document types in their order: presentations after the Excel box.
    QList<QWidget *> boxes;
    for (int i = 0; i < fresh.GroupBox2->layout()->count(); ++i)
        boxes.append(fresh.GroupBox2->layout()->itemAt(i)->widget());
    QCOMPARE(boxes, (QList<QWidget *>{fresh.CheckBox5, fresh.CheckBox6, fresh.CheckBox9, fresh.CheckBox7,
                                      fresh.CheckBox8}));
    QVERIFY(fresh.Options().presentations);
    // "Selected folder" enables "Select...", "All folders" disables it again.
    fresh.RadioButton2->click();
    QVERIFY(fresh.Button3->isEnabled());
    fresh.RadioButton1->click();
    QVERIFY(!fresh.Button3->isEnabled());
}

void tst_search_form::enterAndEscape()
{
    form_->Edit1->setText(u"heron"_s);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QCOMPARE(QApplication::focusWidget(), form_->Edit1);
    QSignalSpy done(pane_.get(), &xSearchResultsPane::SearchFinished);
    QTest::keyClick(form_->CheckBox4, Qt::Key_Return); // Enter acts as "Ok" whatever has the focus
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    QVERIFY(done.wait(30000));
    QCOMPARE(done.first().first().toInt(), 2);

    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QTest::keyClick(form_->Edit1, Qt::Key_Escape);
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), int(QDialog::Rejected));
}

void tst_search_form::noFolderChosen()
{
    form_->RadioButton2->click();
    form_->Edit1->setText(u"heron"_s);
    form_->Button1Click();
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text, u"Please select the folder for search"_s);
    QCOMPARE(pane_->s_results->topLevelItemCount(), 0);
}

void tst_search_form::nothingFound()
{
    pane_->show();
    form_->Edit1->setText(u"albatross"_s);
    QCOMPARE(Search(), 0);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text, u"No documents found on your query"_s);
    QVERIFY(pane_->isHidden());
    QCOMPARE(pane_->Label1->text(), u"Search results"_s);
}

void tst_search_form::folderChoiceReachesEveryDepth()
{
    form_->RadioButton2->click();
    // The chooser runs modally: pick "Folder 1" with "Include subfolders" and press OK.
    QTimer::singleShot(0, chooser_.get(), [this] {
        QVERIFY(chooser_->CheckBox1->isVisible() && chooser_->CheckBox1->isChecked());
        const auto found =
            chooser_->tree_nav->findItems(u"Folder 1"_s, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        chooser_->tree_nav->setCurrentItem(found.first());
        chooser_->Button1->click();
    });
    form_->Button3Click();
    QCOMPARE(form_->chosen_folder, 1);
    QCOMPARE(form_->Edit2->text(), u"Folder 1"_s);
    form_->Edit1->setText(u"heron"_s);
    // The grandchild's document and the great-grandchild's.
    QCOMPARE(Search(), 2);
    // Cancelling the chooser leaves no folder chosen and the caption as it was.
    QTimer::singleShot(0, chooser_.get(), [this] { chooser_->Button2->click(); });
    form_->Button3Click();
    QCOMPARE(form_->chosen_folder, 0);
    QCOMPARE(form_->Edit2->text(), u"Folder 1"_s);
}

void tst_search_form::pdfContentAndClose()
{
    form_->Edit1->setText(u"kingfisher"_s);
    form_->CheckBox7->setChecked(true);
    QCOMPARE(Search(), 1); // the PDF's text is extracted first, off this thread
    QVERIFY(!pane_->isHidden());
    // The keyword, then how many were found.
    QCOMPARE(pane_->Label1->text(), u"Search results  (kingfisher)  - 1 document"_s);
    QTreeWidget *list = pane_->s_results;
    QCOMPARE(list->columnCount(), 6);
    QCOMPARE(list->headerItem()->text(3), u"Created"_s);
    QTreeWidgetItem *item = list->topLevelItem(0);
    QCOMPARE(item->text(0), u"Survey"_s);
    // Dates as the document list shows them.
    QCOMPARE(item->text(3), DocListModel::DateText(QDateTime(QDate(2024, 5, 1), QTime(9, 30))));
    QVERIFY(!item->icon(0).isNull());
    QSignalSpy selected(pane_.get(), &xSearchResultsPane::ResultSelected);
    list->setCurrentItem(item);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toInt(), 3);
    QCOMPARE(pane_->SelectedDocument(), 3);

    QSignalSpy closed(pane_.get(), &xSearchResultsPane::Closed);
    pane_->Button1->click();
    QCOMPARE(closed.size(), 1);
    QVERIFY(pane_->isHidden());
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(pane_->Label1->text(), u"Search results"_s);
}

void tst_search_form::imageContent()
{
    FQ_REQUIRE_SERVICE(OcrAvailable(u"eng"_s), "Tesseract's English data");
    // A picture as the store keeps it (JPEG), whose text nobody has read yet.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(PageWithText(u"Pelican feeding schedule"_s).save(&buffer, "JPG", 90));
    AddDocument(4, 5, u"Scan"_s, u"PVX.Image.1"_s, jpeg);
    // The settings name the languages.
    xRegValues settings(dir_.filePath(u"PVX.conf"_s));
    settings.Load();
    settings.Set(u"ocr_langs"_s, u"eng"_s);
    form_->SetContext(&db_, chooser_.get(), pane_.get(), &settings);
    form_->Edit1->setText(u"pelican"_s);
    form_->CheckBox7->setChecked(true);
    QCOMPARE(Search(), 0); // not a PDF
    form_->CheckBox8->setChecked(true);
    QCOMPARE(form_->Options().ocr_languages, u"eng"_s);
    QCOMPARE(Search(), 1); // recognised first, off this thread
    QCOMPARE(pane_->s_results->topLevelItem(0)->text(0), u"Scan"_s);
    form_->CheckBox8->setChecked(false);
    QCOMPARE(Search(), 0); // the text is there, but not searched
    form_->SetContext(&db_, chooser_.get(), pane_.get());
}

// "Select..." shows the folders in the order the user has chosen by then ("Sort by Name" switched on after
// the window was made).
void tst_search_form::chooserFollowsSortSetting()
{
    db_.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('A folder made last', 6, 0)"_s);
    xRegValues settings(dir_.filePath(u"sort.conf"_s));
    settings.Load();
    settings.Set(u"sort_folders"_s, false);
    form_->SetContext(&db_, chooser_.get(), pane_.get(), &settings);
    auto first_folder = [this] {
        QString first;
        QTimer::singleShot(0, chooser_.get(), [this, &first] {
            const QTreeWidgetItem *top = chooser_->tree_nav->topLevelItem(0);
            first = top ? top->text(0) : QString();
            chooser_->Button2->click();
        });
        form_->Button3Click();
        return first;
    };
    form_->RadioButton2->click();
    QCOMPARE(first_folder(), u"Folder 1"_s);
    settings.Set(u"sort_folders"_s, true);
    QCOMPARE(first_folder(), u"A folder made last"_s);
    form_->SetContext(&db_, chooser_.get(), pane_.get());
    db_.Link()->Exec(u"delete from folders where f_id = 6"_s);
}

void tst_search_form::searchStartedAgain()
{
    // "Ok" again while a search runs: only the second one's results are listed, once.
    QSignalSpy done(pane_.get(), &xSearchResultsPane::SearchFinished);
    form_->Edit1->setText(u"heron"_s);
    form_->Button1Click();
    form_->Edit1->setText(u"survey"_s);
    form_->Button1Click();
    QVERIFY(done.wait(60000));
    QTest::qWait(100);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().first().toInt(), 1);
    QCOMPARE(pane_->s_results->topLevelItemCount(), 1);
    QCOMPARE(pane_->s_results->topLevelItem(0)->text(0), u"Survey"_s);
}

// Stopping the extraction shows what was found so far under a title that says the search is partial, and
// a partial search that found nothing says so too.
void tst_search_form::stoppedSearchSaysSo()
{
    // The background indexer has made the texts of the documents the database had when it was opened.
    QTRY_VERIFY_WITH_TIMEOUT(PendingTextWork(*db_.Link(), ExtractedContentKinds(), false).isEmpty(), 30000);
    for (int i = 0; i < 20; ++i)
        AddDocument(100 + i, 5, u"Puffin %1"_s.arg(i), u"PVX.PDF.1"_s, fq_office::Pdf({u"Guillemot"_s}));
    int total = 0;
    {
        QSqlQuery q = db_.Link()->Exec(u"select count(*) from doc_refs"_s);
        QVERIFY(q.next());
        total = q.value(0).toInt();
    } // a read left open would keep this connection from writing after the search's writes
    form_->CheckBox7->setChecked(true);
    QSignalSpy done(pane_.get(), &xSearchResultsPane::SearchFinished);
    form_->Edit1->setText(u"puffin"_s);
    pane_->RunSearch(form_->Options());
    pane_->StopExtraction(); // before the first document: none of the twenty is extracted
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().first().toInt(), 20); // found by their names
    QCOMPARE(
        pane_->Label1->text(),
        u"Search results  (puffin)  - 20 documents - stopped, %1 of %2 documents searched"_s.arg(total - 20)
            .arg(total));

    MsgBox::ClearHooks();
    MsgBox::SetUnattended(true);
    form_->Edit1->setText(u"guillemot"_s);
    pane_->RunSearch(form_->Options());
    pane_->StopExtraction();
    QVERIFY(done.wait(60000));
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text,
             u"No documents found on your query\n\nThe search was stopped, %1 of %2 documents searched."_s
                 .arg(total - 20)
                 .arg(total));
    // Not stopped, the same search extracts the texts and is complete.
    QCOMPARE(Search(), 20);
    QCOMPARE(pane_->Label1->text(), u"Search results  (guillemot)  - 20 documents"_s);
    db_.Link()->Exec(u"delete from doc_refs where doc_id >= 100"_s);
}

QTEST_MAIN(tst_search_form)
#include "tst_search_form.moc"
