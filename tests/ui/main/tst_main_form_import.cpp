// Main window with an open local database: the Import command (files from the dialog imported from the
// last to the first, "Import Error" per failing file, the list refreshed), files named at start-up, and
// the icons of imported PDFs drawn after the import.
#include "core/db/kinds.h"
#include "core/db/schema.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_create.h"
#include "core/store/ico_format.h"
#include "support/cli_process.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "support/pdf_fixture.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/main/app_windows.h"
#include "ui/main/main_form.h"
#include "ui/main/startup.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace Qt::StringLiterals;

class TestMainFormImport : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    xRegValues settings_;
    std::unique_ptr<Tmain_form> form_;
    int counter_ = 0;

    xDocDatabase &Db() { return form_->workspace().db(); }

    void OpenWindow()
    {
        const QString dir = scratch_.filePath(u"db%1"_s.arg(++counter_));
        form_ = NewMainWindow(settings_, dir);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QVERIFY(Db().IsOpen());
        AddFolderRow(Db(), 1, -1, u"Inbox"_s);
        form_->LoadFolderTree();
    }

    QString File(const QString &name, const QByteArray &bytes)
    {
        const QString path = scratch_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The large icon the list shows for the document, and the one it would show for stored icons.
    QImage ShownIcon(int doc_id)
    {
        DocListModel *model = form_->docs().docs_view->model();
        const int row = model->RowOf(doc_id);
        if (row < 0)
            return {};
        const QIcon icon = model->index(row, 0).data(DocListModel::LargeIconRole).value<QIcon>();
        return icon.pixmap(kLargeIconSide, kLargeIconSide).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static QImage IconOf(const IconPair &icons)
    {
        return DecodeIco(icons.large, kLargeIconSide).convertToFormat(QImage::Format_ARGB32);
    }

    QString EntryName(int doc_id)
    {
        QSqlQuery q = Db().Link()->Exec(u"select doc_name from doc_refs where doc_id=?"_s, {doc_id});
        return q.next() ? q.value(0).toString() : QString();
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

    void importCommand();
    void importWithoutFolder();
    void argFilesIntoChosenFolder();
    void pdfIconsDrawnAfterImport();
};

void TestMainFormImport::importCommand()
{
    OpenWindow();
    form_->folders().TreeView1->setCurrentItem(FindFolderNode(form_->folders().TreeView1, 1));
    QVERIFY(form_->actions().Import->isEnabled());

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString png = scratch_.filePath(u"green.png"_s);
    QVERIFY(picture.save(png, "PNG"));
    const QString text = File(u"letter.txt"_s, "Dear reader");
    const QString missing = scratch_.filePath(u"gone.doc"_s);

    MsgBox::QueueFileNames({png, missing, text});
    form_->actions().Import->trigger();

    // One box for the file that failed; the others are stored, the last chosen first.
    QCOMPARE(MsgBox::Recorded().size(), 1);
    const MsgBox::Record r = MsgBox::Recorded().first();
    QCOMPARE(r.caption, u"Import Error"_s);
    QCOMPARE(r.icon, QMessageBox::Warning);
    QCOMPARE(r.text.section(u'\n', 0, 0), missing);
    QCOMPARE(EntryName(1), u"letter"_s);
    QCOMPARE(EntryName(2), u"green"_s);
    // The folder is listed again with both documents.
    QCOMPARE(form_->docs().docs_view->model()->Entries().size(), 2);
    QVERIFY(!form_->docs().AddingDocument());

    // Cancelling the dialog imports nothing.
    MsgBox::QueueFileNames({});
    form_->actions().Import->trigger();
    QCOMPARE(form_->docs().docs_view->model()->Entries().size(), 2);
}

void TestMainFormImport::importWithoutFolder()
{
    OpenWindow();
    form_->folders().TreeView1->setCurrentItem(
        form_->folders().TreeView1->topLevelItem(0)); // the root is no folder
    form_->ImportExecute();
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text, u"You can not create document outside some foder"_s);
    QCOMPARE(MsgBox::Recorded().first().caption, u"Folioquell"_s);
}

void TestMainFormImport::argFilesIntoChosenFolder()
{
    OpenWindow();
    const QString a = File(u"first.txt"_s, "one");
    const QString b = File(u"second.txt"_s, "two");
    // The chooser is answered with its first folder selected.
    QTimer::singleShot(50, this, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->accept();
    });
    ImportArgFiles(*form_, {a, b});
    QVERIFY(MsgBox::Recorded().isEmpty());
    // Command-line names are imported in their order.
    QCOMPARE(EntryName(1), u"first"_s);
    QCOMPARE(EntryName(2), u"second"_s);
    QSqlQuery q = Db().Link()->Exec(u"select count(*) from referenc where folder_id=1"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
}

void TestMainFormImport::pdfIconsDrawnAfterImport()
{
    // Imported in the window: the list shows the drawn PDF icon, then the page once it is drawn.
    OpenWindow();
    QTreeWidget *tree = form_->folders().TreeView1;
    tree->setCurrentItem(FindFolderNode(tree, 1));
    const QByteArray blue = WriteColourPagePdf(scratch_.filePath(u"blue.pdf"_s), Qt::darkBlue);
    const QImage blue_page = IconOf(PdfIcons(blue));
    QVERIFY(blue_page != IconOf(DrawnKindIcons(DocumentKind::Pdf)));
    MsgBox::QueueFileNames({scratch_.filePath(u"blue.pdf"_s)});
    form_->actions().Import->trigger();
    QCOMPARE(MsgBox::Recorded().size(), 0);
    QTRY_COMPARE(ShownIcon(1), blue_page);

    // Imported by the command line (another process, which draws no such icons): the drawn PDF icon.
    const QString dir = settings_.AsString(u"db_path"_s);
    const auto command_line_import = [&](const QString &file, int id) {
        QTemporaryDir home;
        const CliResult r = RunCliProcess(
            home, {u"--local"_s, dir, u"import"_s, u"--folder"_s, u"1"_s, scratch_.filePath(file)});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, u"%1\n"_s.arg(id));
        xDocDatabase db;
        xDbSettings s;
        s.db_type = DataSourceType::Local;
        s.db_path = dir;
        db.OpenDatabase(s);
        QSqlQuery q = db.Link()->Exec(u"select l_icon, s_icon from doc_refs where doc_id = ?"_s, {id});
        QVERIFY(q.next());
        QCOMPARE((IconPair{q.value(0).toByteArray(), q.value(1).toByteArray()}),
                 DrawnKindIcons(DocumentKind::Pdf));
    };
    // While the window is open: drawn once the folder is listed again.
    const QByteArray green = WriteColourPagePdf(scratch_.filePath(u"green.pdf"_s), Qt::darkGreen);
    command_line_import(u"green.pdf"_s, 2);
    form_->docs().ListFolder(1);
    QTRY_COMPARE(ShownIcon(2), IconOf(PdfIcons(green)));
    // While the window is closed: drawn once it opens the database again.
    form_.reset();
    const QByteArray red = WriteColourPagePdf(scratch_.filePath(u"red.pdf"_s), Qt::darkRed);
    command_line_import(u"red.pdf"_s, 3);
    form_ = std::make_unique<Tmain_form>(settings_);
    form_->AdoptWindows(std::make_unique<AppWindows>());
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    tree = form_->folders().TreeView1;
    tree->setCurrentItem(FindFolderNode(tree, 1));
    QTRY_COMPARE(ShownIcon(3), IconOf(PdfIcons(red)));
    QCOMPARE(ShownIcon(1), blue_page);
}

QTEST_MAIN(TestMainFormImport)
#include "tst_main_form_import.moc"
