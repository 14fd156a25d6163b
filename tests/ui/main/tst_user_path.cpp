// The main window as a user meets it: every document command in each of the four list views (Large Icons
// is the default) reached by mouse and keyboard, the preview cleared by every change of the list, folder
// names that cannot be left blank, an edit whose start fails, and the list after an edit was written back.
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_templates.h"
#include "core/store/office_convert.h"
#include "core/store/ole_object.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/dts_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/preview/image_view.h"
#include "ui/preview/pdf_view.h"
#include "ui/preview/preview_widget.h"
#include "ui/search/search_results_pane.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

QString WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString WriteScript(const QString &path, const QString &body)
{
    WriteBytes(path, (u"#!/bin/sh\n"_s + body).toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class TestUserPath : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    xRegValues settings_;
    std::unique_ptr<Tmain_form> form_;
    int photo_ = 0, pdf_ = 0, docx_ = 0;

    QString file(const QString &name) const { return scratch_.filePath(name); }
    xDocDatabase &Db() { return form_->workspace().db(); }
    DocListModel *Model() { return form_->docs().docs_view->model(); }
    QTreeWidget *Tree() { return form_->folders().TreeView1; }
    void SelectFolder(int id) { Tree()->setCurrentItem(FindFolderNode(Tree(), id)); }
    bool Shown(QWidget *w) const { return w->isVisibleTo(form_.get()); }

    // The window at its defaults (Large Icons, preview on) on a new database with folders Inbox (1) and
    // Archive (2); a photo, a PDF and a .docx in Inbox, which is selected.
    void OpenWindow(const QString &tag)
    {
        form_ = NewMainWindow(settings_, file(u"db_"_s + tag));
        form_->resize(1000, 800);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        AddFolderRow(Db(), 1, -1, u"Inbox"_s);
        AddFolderRow(Db(), 2, -1, u"Archive"_s);
        ExecBound(Db(), u"update counters set cntr_value=10 where cntr_name='folders_counter'"_s);
        form_->LoadFolderTree();
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(qRgb(200, 30, 30));
        const QString photo = file(tag + u"_photo.jpg"_s);
        QVERIFY(picture.save(photo, "JPEG"));
        const QString pdf = file(tag + u"_pages.pdf"_s);
        {
            QPdfWriter w(pdf);
            QPainter p(&w);
            p.drawText(200, 200, u"page one"_s);
        }
        const QString docx = WriteBytes(file(tag + u"_letter.docx"_s),
                                        xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes());
        photo_ = form_->AddDocumentFromFile(photo, QString(), 1);
        pdf_ = form_->AddDocumentFromFile(pdf, QString(), 1);
        docx_ = form_->AddDocumentFromFile(docx, QString(), 1);
        QVERIFY(photo_ > 0 && pdf_ > 0 && docx_ > 0);
        SelectFolder(1);
        QCOMPARE(Model()->Entries().size(), 3);
    }

    // The view the user sees and the point of a document's item in it.
    QAbstractItemView *View()
    {
        return qobject_cast<QAbstractItemView *>(form_->docs().docs_view->currentView());
    }
    QPoint ItemPoint(int doc_id)
    {
        const QModelIndex index = Model()->index(Model()->RowOf(doc_id), DocListModel::ColName);
        View()->scrollTo(index);
        return View()->visualRect(index).center();
    }
    void Click(int doc_id) { QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, ItemPoint(doc_id)); }
    // As the window system delivers a double click: press, release, press with a double-click event, release.
    void DoubleClick(int doc_id)
    {
        QWidget *vp = View()->viewport();
        const QPoint at = ItemPoint(doc_id);
        QTest::mouseClick(vp, Qt::LeftButton, {}, at);
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(vp, &dbl);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        MsgBox::SetUnattended(true);
    }
    void cleanup()
    {
        form_.reset();
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }

    void commandsInEveryView_data();
    void commandsInEveryView();
    void previewClearedByEveryListChange();
    void blankFolderNameRefused();
    void editWithoutApplication();
    void exportGivesTheOwnFile();
    void officePreviewNeverBlocks();
    void failedSearchSaysSoOnce();
    void writableAfterReadOnly();
};

void TestUserPath::commandsInEveryView_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("large icons") << int(DocListView::LargeIcons);
    QTest::newRow("small icons") << int(DocListView::SmallIcons);
    QTest::newRow("list") << int(DocListView::List);
    QTest::newRow("details") << int(DocListView::Details);
}

void TestUserPath::commandsInEveryView()
{
    QFETCH(int, style);
    OpenWindow(u"view%1"_s.arg(style));
    if (style != DocListView::LargeIcons)
        form_->SetViewStyle(style);
    else
        QCOMPARE(form_->docs().ViewStyle(), int(DocListView::LargeIcons)); // the default
    xMainActions &a = form_->actions();

    // A click selects the document: the commands act on it and the preview shows it.
    Click(photo_);
    QCOMPARE(form_->docs().SelectedDocument(), photo_);
    QVERIFY(a.Export->isEnabled() && a.Edit->isEnabled() && a.Print1->isEnabled());
    QVERIFY(Shown(form_->preview().pvx_img));

    // Notes typed for it are kept when the focus goes back to the list.
    QTest::mouseClick(form_->docs().d_notes->viewport(), Qt::LeftButton);
    QTest::keyClicks(form_->docs().d_notes, u"seen in this view"_s);
    Click(photo_);
    QCOMPARE(ReadDocumentNotes(Db(), photo_), u"seen in this view"_s);

    // Export.
    const QString out = file(u"export%1"_s.arg(style));
    MsgBox::QueueFileNames({out});
    a.Export->trigger();
    QVERIFY(QFileInfo(out + u".jpg"_s).size() > 0); // the filter's extension added in lower case

    // Print, to a PDF file in place of a printer.
    const QString printed = file(u"printed%1.pdf"_s.arg(style));
    MsgBox::QueueDialog([&printed](QDialog *d) {
        QPrinter *printer = static_cast<QPrintDialog *>(d)->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printed);
        return int(QDialog::Accepted);
    });
    a.Print1->trigger();
    QVERIFY(QFileInfo(printed).size() > 0);

    // Copy reference into Archive.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, &chooser, [&chooser] {
        if (auto *d = qobject_cast<Tdts_form *>(QApplication::activeModalWidget())) {
            chooser.stop();
            d->tree_nav->setCurrentItem(FindFolderNode(d->tree_nav, 2));
            d->accept();
        }
    });
    chooser.start(10);
    a.Copyreference1->trigger();
    QVERIFY(HasReference(Db(), photo_, 2));

    // Properties of the office document.
    Click(docx_);
    QString shown;
    MsgBox::QueueDialog([&shown](QDialog *d) {
        shown = d->objectName();
        return int(QDialog::Accepted);
    });
    a.Properties->trigger();
    QCOMPARE(shown, u"prp_dialog"_s);

    // A double click edits; the written-back change shows in the list at once.
    const QString edited = file(u"edited%1.jpg"_s.arg(style));
    QImage blue(300, 200, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    QVERIFY(blue.save(edited, "JPEG"));
    settings_.Set(u"img_sys_editor"_s, false);
    settings_.Set(u"img_editor"_s,
                  WriteScript(file(u"editor%1.sh"_s.arg(style)),
                              u"cp '"_s + edited + u"' \"$1\"\ntouch -m -d '2030-01-01' \"$1\"\n"_s));
    const DocListEntry before = Model()->Entry(Model()->RowOf(photo_));
    MsgBox::QueueAnswer(QMessageBox::Yes);
    DoubleClick(photo_);
    QVERIFY(form_->preview().ed_timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!form_->preview().ed_timer->isActive(), 20000);
    const DocListEntry after = Model()->Entry(Model()->RowOf(photo_));
    QVERIFY(after.size != before.size);
    QVERIFY(after.modified >= before.created);
    QVERIFY(qAbs(after.modified.secsTo(QDateTime::currentDateTime())) < 60);

    // The Delete key removes the selected document after the question.
    Click(docx_);
    MsgBox::QueueAnswer(QMessageBox::Yes);
    QTest::keyClick(View(), Qt::Key_Delete);
    QCOMPARE(Model()->RowOf(docx_), -1);
    QVERIFY(!DocumentExists(Db(), docx_));
}

void TestUserPath::previewClearedByEveryListChange()
{
    OpenWindow(u"clear"_s);
    auto showsSomething = [this] {
        return Shown(form_->preview().pvx_ie) || Shown(form_->preview().pvx_img) ||
               Shown(form_->preview().PVX);
    };
    const auto select = [this](int id) { QVERIFY(form_->SelectDocumentById(id)); };

    select(pdf_);
    QVERIFY(Shown(form_->preview().pvx_ie));
    SelectFolder(2); // another folder
    QVERIFY(!showsSomething());
    SelectFolder(1);
    select(docx_);
    QVERIFY(Shown(form_->preview().PVX));
    SelectFolder(-1); // the root
    QVERIFY(!showsSomething());

    // The shown document deleted.
    SelectFolder(1);
    select(pdf_);
    MsgBox::QueueAnswer(QMessageBox::Yes);
    form_->docs().DeleteSelectedDocument();
    QVERIFY(!showsSomething());

    // Its folder deleted.
    select(docx_);
    QVERIFY(showsSomething());
    Tree()->setFocus();
    MsgBox::QueueAnswer(QMessageBox::Yes);
    QTest::keyClick(Tree(), Qt::Key_Delete);
    QVERIFY(!FindFolderNode(Tree(), 1));
    QVERIFY(!showsSomething());
}

void TestUserPath::blankFolderNameRefused()
{
    OpenWindow(u"blank"_s);
    SelectFolder(2);
    Tree()->setFocus();
    for (const QString &typed : {QString(), u"   "_s}) {
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
        QTest::keyClick(Tree(), Qt::Key_F2);
        auto *editor = Tree()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over once the key is handled.
        QTRY_VERIFY(!MsgBox::Recorded().isEmpty());
        QCOMPARE(FindFolderNode(Tree(), 2)->text(0), u"Archive"_s);
        QCOMPARE(FolderName(Db(), 2), u"Archive"_s);
    }
}

void TestUserPath::editWithoutApplication()
{
    OpenWindow(u"noapp"_s);
    // No application for PDFs anywhere, and an opener that says so, as xdg-open does.
    QTemporaryDir env;
    QDir(env.path()).mkpath(u"bin"_s);
    WriteScript(env.filePath(u"bin/xdg-open"_s), u"echo 'no method available for opening' >&2\nexit 3\n"_s);
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", env.filePath(u"bin"_s).toUtf8() + ':' + old_path);
    for (const char *var : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        qputenv(var, env.filePath(u"none"_s).toUtf8());

    QVERIFY(form_->SelectDocumentById(pdf_));
    form_->actions().Edit->trigger();
    qputenv("PATH", old_path);
    // The failure is seen, the edit given up and the user told which type lacks an application.
    QTRY_VERIFY_WITH_TIMEOUT(!form_->preview().ed_timer->isActive(), 20000);
    QVERIFY(!Shown(form_->findChild<QWidget *>(u"finish_bar"_s)));
    QVERIFY(form_->actions().ToolBar1->isEnabled());
    QVERIFY(!MsgBox::Recorded().isEmpty());
    const QString text = MsgBox::Recorded().last().text;
    QVERIFY2(text.contains(u"application/pdf"_s) && text.contains(u"xdg-mime"_s), qPrintable(text));
    QVERIFY(QDir(form_->workspace().store()->temp_dir()).entryList(QDir::Files).filter(u"pages"_s).isEmpty());
}

// A file without an extension comes back as its own bytes, offered first in the save dialog.
void TestUserPath::exportGivesTheOwnFile()
{
    OpenWindow(u"own"_s);
    const QByteArray bytes("plain notes, no extension\n");
    const int readme = form_->AddDocumentFromFile(WriteBytes(file(u"README"_s), bytes), QString(), 1);
    form_->TreeView1Change();
    QVERIFY(form_->SelectDocumentById(readme));
    const QString out = file(u"readme_copy"_s);
    MsgBox::QueueFileNames({out});
    form_->actions().Export->trigger();
    QFile exported(out);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.readAll(), bytes);
}

// The first page of an office document is rendered off the window's thread: the card shows at once, the
// picture replaces it, a newer selection cancels an older conversion, and a document seen before is instant.
void TestUserPath::officePreviewNeverBlocks()
{
    FQ_REQUIRE_SERVICE(LibreOfficeAvailable(), "LibreOffice");
    OpenWindow(u"office"_s);
    const QString other = WriteBytes(file(u"other.odt"_s), EmptyDocument(xTemplateKind::Odt));
    const int odt = form_->AddDocumentFromFile(other, QString(), 1);
    form_->TreeView1Change();
    xObjectView *view = form_->preview().PVX;

    QVERIFY(form_->SelectDocumentById(docx_));
    QVERIFY(Shown(view));
    QVERIFY(!view->ShowsPicture()); // the card, at once
    QVERIFY(view->Converting());
    const QByteArray docx_key = view->ShownContent();
    // Another document before the first picture came: the first conversion is given up.
    QVERIFY(form_->SelectDocumentById(odt));
    const QByteArray odt_key = view->ShownContent();
    QTRY_VERIFY_WITH_TIMEOUT(view->ShowsPicture(), 120000);
    QCOMPARE(view->ShownContent(), odt_key);
    QVERIFY(view->width() > 360); // the page's size, not the card's

    // Back to the first document: converted now (it was cancelled before), then instant on a third visit.
    QVERIFY(form_->SelectDocumentById(docx_));
    QCOMPARE(view->ShownContent(), docx_key);
    QTRY_VERIFY_WITH_TIMEOUT(view->ShowsPicture(), 120000);
    QVERIFY(form_->SelectDocumentById(odt));
    QVERIFY(form_->SelectDocumentById(docx_));
    QVERIFY(view->ShowsPicture());
    QVERIFY(!view->Converting());
}

// A search that cannot run says why in one box, not in one box of the results pane and another of the
// window.
void TestUserPath::failedSearchSaysSoOnce()
{
    OpenWindow(u"failedsearch"_s);
    form_->search().AttachDatabase(nullptr);
    xSearchOptions options;
    options.keyword = u"page"_s;
    form_->search().RunSearch(options);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text, u"No document database is open"_s);
}

// After a read-only database, a writable one gets the commands its own selection calls for, not those the
// window had before the read-only one.
void TestUserPath::writableAfterReadOnly()
{
    OpenWindow(u"afterro"_s);
    SelectFolder(1);
    QVERIFY(form_->actions().SpeedButton2->isEnabled());
    form_->actions().SetReadOnly(true);
    QVERIFY(!form_->actions().SpeedButton2->isEnabled());
    form_->OpenDatabase();
    const bool folder = form_->folders().FolderSelected();
    for (QToolButton *b : {form_->actions().SpeedButton2, form_->actions().Delbtn})
        QCOMPARE(b->isEnabled(), folder);
    QCOMPARE(form_->actions().Create->isEnabled(), folder);
    QVERIFY(!form_->actions().Export->isEnabled());
}

QTEST_MAIN(TestUserPath)
#include "tst_user_path.moc"
