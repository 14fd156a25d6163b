// Main window with an open local database: the preview of an image, a PDF and an office document, the
// preview switch, editing an image with an editor command, export (the name's extension, the filters, the
// folder kept for the run) and printing an image to a PDF file (a large one fitted to the page).
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/store/compression.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "support/test_sources.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/main/app_windows.h"
#include "ui/main/main_form.h"
#include "ui/preview/image_view.h"
#include "ui/preview/pdf_view.h"
#include "ui/preview/preview_widget.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>
#include <memory>
#include <poppler-qt6.h>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

// The working files of the edits that run (each edit has a folder of its own in the edits folder).
QStringList EditWorkFiles(const QString &pattern)
{
    QStringList files;
    const QDir edits(EditsFolder());
    for (const QString &edit : edits.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir dir(edits.filePath(edit));
        for (const QString &f : dir.entryList({pattern}, QDir::Files))
            files.append(dir.filePath(f));
    }
    return files;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QImage Picture(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

class TestMainFormPreview : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    xRegValues settings_;
    std::unique_ptr<Tmain_form> form_;
    int photo_ = 0, pdf_ = 0, docx_ = 0;

    QString file(const QString &name) const { return scratch_.filePath(name); }
    DocListModel *Model() { return form_->docs().docs_view->model(); }
    void SelectDocument(int doc_id)
    {
        const int row = Model()->RowOf(doc_id);
        QVERIFY(row >= 0);
        form_->docs().docs_view->selectionModel()->select(
            Model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    bool Shown(QWidget *w) const { return w->isVisibleTo(form_.get()); }

    // A window on a new local database with a photo, a two-page PDF and a .docx in folder 1.
    void OpenWindow(const QString &tag)
    {
        const QString dir = file(u"db_"_s + tag);
        form_ = NewMainWindow(settings_, dir, [](xRegValues &s) {
            s.Set(u"show_preview"_s, true);
            s.Set(u"preview_size"_s, 2);
        });
        form_->resize(1000, 800);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QVERIFY(form_->workspace().db().IsOpen());
        AddFolderRow(form_->workspace().db(), 1, -1, u"Inbox"_s);
        ExecBound(form_->workspace().db(),
                  u"update counters set cntr_value=10 where cntr_name='folders_counter'"_s);
        form_->LoadFolderTree();

        const QString photo = file(tag + u"_photo.jpg"_s);
        QVERIFY(Picture(120, 80, qRgb(200, 30, 30)).save(photo, "JPEG"));
        const QString pdf = file(tag + u"_pages.pdf"_s);
        {
            QPdfWriter w(pdf);
            QPainter p(&w);
            p.drawText(200, 200, u"page one"_s);
            w.newPage();
            p.drawText(200, 200, u"page two"_s);
        }
        const QString docx = Write(file(tag + u"_letter.docx"_s),
                                   xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes());
        photo_ = form_->AddDocumentFromFile(photo, QString(), 1);
        pdf_ = form_->AddDocumentFromFile(pdf, QString(), 1);
        docx_ = form_->AddDocumentFromFile(docx, QString(), 1);
        QVERIFY(photo_ > 0 && pdf_ > 0 && docx_ > 0);
        form_->folders().TreeView1->setCurrentItem(FindFolderNode(form_->folders().TreeView1, 1));
        QCOMPARE(Model()->Entries().size(), 3);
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

    void previewFollowsSelection();
    void previewSwitchReloads();
    void editImageWithEditorCommand();
    void exportAppendsFilterExtension_data();
    void exportAppendsFilterExtension();
    void printImageToPdfFile();
    void printJobNamedOnce();
    void printedImageFits_data();
    void printedImageFits();
    void printLargeImageWhole();
    void printOfficeDocumentAsPdf();
    void panWithTheMouse();
    void propertiesForEveryKind();
    void finishEditingBar();
    void closeWhileEditing_data();
    void closeWhileEditing();
};

void TestMainFormPreview::previewFollowsSelection()
{
    OpenWindow(u"sel"_s);
    SelectDocument(photo_);
    QCOMPARE(form_->preview().current_kind(), DocumentKind::Image);
    QVERIFY(Shown(form_->preview().pvx_img));
    QVERIFY(!Shown(form_->preview().pvx_ie) && !Shown(form_->preview().PVX));
    // Fit Width never enlarges a small picture.
    QCOMPARE(form_->preview().pvx_img->size(), QSize(120, 80));

    SelectDocument(pdf_);
    QCOMPARE(form_->preview().current_kind(), DocumentKind::Pdf);
    QVERIFY(Shown(form_->preview().pvx_ie));
    QVERIFY(!Shown(form_->preview().pvx_img) && !Shown(form_->preview().PVX));
    QCOMPARE(form_->preview().pvx_ie->PageCount(), 2);
    QVERIFY(form_->preview().xPanel2->height() >
            form_->preview().xPanel2->width()); // two portrait pages, one under the other

    SelectDocument(docx_);
    QCOMPARE(form_->preview().current_kind(), DocumentKind::Ole);
    QVERIFY(Shown(form_->preview().PVX));
    QVERIFY(!Shown(form_->preview().pvx_img) && !Shown(form_->preview().pvx_ie));
    if (!form_->preview().PVX->ShowsPicture()) {
        QVERIFY(form_->preview().PVX->CardText().contains(u"_letter.docx"_s) ||
                form_->preview().PVX->CardText().contains(u".docx"_s));
        QVERIFY(form_->preview().PVX->CardText().contains(u"Word"_s));
    }

    form_->docs().docs_view->selectionModel()->clearSelection();
    QVERIFY(!Shown(form_->preview().PVX) && !Shown(form_->preview().pvx_img) &&
            !Shown(form_->preview().pvx_ie));
}

void TestMainFormPreview::previewSwitchReloads()
{
    OpenWindow(u"switch"_s);
    SelectDocument(photo_);
    form_->actions().DocumentPreview1->trigger(); // off
    QVERIFY(!form_->preview().ShowsPreview());
    QVERIFY(!Shown(form_->preview().preview_panel));
    // With the preview off only the kind is read.
    SelectDocument(pdf_);
    QCOMPARE(form_->preview().current_kind(), DocumentKind::Pdf);
    QVERIFY(!Shown(form_->preview().pvx_ie));
    form_->actions().DocumentPreview1->trigger(); // on: the selected document is loaded again
    QVERIFY(form_->preview().ShowsPreview());
    QCOMPARE(FirstPaneSize(form_->Splitter2), 204);
    QVERIFY(Shown(form_->preview().pvx_ie));
    QCOMPARE(form_->preview().pvx_ie->PageCount(), 2);
}

void TestMainFormPreview::editImageWithEditorCommand()
{
    OpenWindow(u"edit"_s);
    const QString edited = file(u"edited.jpg"_s);
    QVERIFY(Picture(30, 20, qRgb(0, 0, 255)).save(edited, "JPEG"));
    const QString editor =
        Write(file(u"editor.sh"_s),
              (u"#!/bin/sh\ncp '"_s + edited + u"' \"$1\"\ntouch -m -d '2030-01-01' \"$1\"\n"_s).toUtf8());
    QFile::setPermissions(editor, QFile::permissions(editor) | QFileDevice::ExeOwner);
    settings_.Set(u"img_sys_editor"_s, false);
    settings_.Set(u"img_editor"_s, editor);

    SelectDocument(photo_);
    MsgBox::QueueAnswer(QMessageBox::Yes);
    form_->actions().Edit->trigger();
    QVERIFY(form_->preview().ed_timer->isActive());
    QCOMPARE(form_->preview().ed_timer->interval(), 100);
    QVERIFY(!form_->actions().ToolBar1->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!form_->preview().ed_timer->isActive(), 20000);
    QVERIFY(form_->actions().ToolBar1->isEnabled());

    const QList<MsgBox::Record> &boxes = MsgBox::Recorded();
    QVERIFY(!boxes.isEmpty());
    QCOMPARE(boxes.last().caption, u"Document has changed"_s);
    QVERIFY(boxes.last().text.startsWith(u"Do you want to update '"_s));
    QSqlQuery q =
        form_->workspace().db().Link()->Exec(u"select document, compressed from doc where id=?"_s, {photo_});
    QVERIFY(q.next());
    QByteArray stored = q.value(0).toByteArray();
    if (q.value(1).toInt() == 1)
        stored = DecompressContent(stored);
    QCOMPARE(stored, ReadAll(edited));
    // The preview shows the new picture.
    QCOMPARE(form_->preview().pvx_img->size(), QSize(30, 20));
}

void TestMainFormPreview::closeWhileEditing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("wait") << int(QMessageBox::Cancel);
    QTest::newRow("write back now") << int(QMessageBox::Yes);
    QTest::newRow("discard") << int(QMessageBox::No);
}

// Closing the window while the image is open in its editor asks first: waiting keeps the window and the
// working file; writing back stores the edited file; discarding keeps the stored picture. The editor
// keeps running in every case (it is the user's program).
void TestMainFormPreview::closeWhileEditing()
{
    QFETCH(int, answer);
    OpenWindow(u"close"_s + QString::number(answer));
    const QString edited = file(u"close_edited.jpg"_s);
    QVERIFY(Picture(30, 20, qRgb(0, 0, 255)).save(edited, "JPEG"));
    const QString pid_file = file(u"editor_%1.pid"_s.arg(answer));
    const QString editor = Write(file(u"slow_editor_%1.sh"_s.arg(answer)),
                                 (u"#!/bin/sh\necho $$ > '"_s + pid_file + u"'\ncp '"_s + edited +
                                  u"' \"$1\"\ntouch -m -d '2030-01-01' \"$1\"\nexec sleep 60\n"_s)
                                     .toUtf8());
    QFile::setPermissions(editor, QFile::permissions(editor) | QFileDevice::ExeOwner);
    settings_.Set(u"img_sys_editor"_s, false);
    settings_.Set(u"img_editor"_s, editor);
    auto stored = [&] {
        QSqlQuery q = form_->workspace().db().Link()->Exec(
            u"select document, compressed from doc where id=?"_s, {photo_});
        if (!q.next())
            return QByteArray();
        QByteArray b = q.value(0).toByteArray();
        return q.value(1).toInt() == 1 ? DecompressContent(b) : b;
    };
    const QByteArray original = stored();

    SelectDocument(photo_);
    form_->actions().Edit->trigger();
    QVERIFY(form_->preview().ed_timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pid_file) && QFileInfo(pid_file).size() > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(EditWorkFiles(u"*.jpg"_s).size() == 1, 10000);
    const QString work_file = EditWorkFiles(u"*.jpg"_s).first();
    // The editor has saved (its last step dates the file in 2030).
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(work_file).lastModified().date().year() == 2030, 10000);
    QCOMPARE(ReadAll(work_file), ReadAll(edited));

    MsgBox::QueueAnswer(QMessageBox::StandardButton(answer));
    form_->close();
    QVERIFY(MsgBox::Recorded().last().text.contains(u"is still being edited"_s));
    if (answer == QMessageBox::Cancel) {
        QVERIFY(form_->isVisible());
        QVERIFY(form_->preview().ed_timer->isActive());
        QVERIFY(QFile::exists(work_file));
        QCOMPARE(stored(), original);
        MsgBox::QueueAnswer(QMessageBox::No);
        form_->close();
    } else if (answer == QMessageBox::Yes) {
        QCOMPARE(stored(), ReadAll(edited));
    } else {
        QCOMPARE(stored(), original);
    }
    QVERIFY(!form_->isVisible());
    QVERIFY(!QFile::exists(work_file));
    // The editor was not ended by closing the window; the test ends the one it started.
    QFile pid(pid_file);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 editor_pid = pid.readAll().trimmed().toLongLong();
    QVERIFY(editor_pid > 0);
    QVERIFY(::kill(pid_t(editor_pid), 0) == 0);
    ::kill(pid_t(editor_pid), SIGTERM);
}

void TestMainFormPreview::exportAppendsFilterExtension_data()
{
    QTest::addColumn<QString>("typed");   // the name given in the dialog
    QTest::addColumn<QString>("written"); // the file the export writes
    // The filter the name matches is the chosen one; its extension is added only when the name lacks it.
    QTest::newRow("ends with it") << u"exported.docx"_s << u"exported.docx"_s;
    QTest::newRow("in capitals") << u"EXPORTED.DOCX"_s << u"EXPORTED.DOCX"_s;
    QTest::newRow("without one") << u"exported"_s << u"exported.docx"_s;
}

void TestMainFormPreview::exportAppendsFilterExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    OpenWindow(u"export"_s);
    SelectDocument(docx_);
    // The native file as it was stored (selecting the document loaded it into the store).
    const QByteArray stored = form_->workspace().store()->object().NativeBytes();
    QVERIFY(!stored.isEmpty());
    const QString dir = file(u"out_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(dir));
    MsgBox::QueueFileNames({QDir(dir).filePath(typed)});
    form_->actions().Export->trigger();
    // The object's own format is offered first, as a type name with a plain pattern; the name proposed
    // carries its extension in lower case.
    const MsgBox::FileDialogRecord first = MsgBox::LastFileDialog();
    const QStringList filters = first.filter.split(u";;"_s);
    QCOMPARE(filters.value(0), u"Word Documents (*.docx)"_s);
    QVERIFY(filters.contains(u"Microsoft Word Documents (*.doc)"_s));
    QVERIFY(!first.filter.contains(u'['));
    QVERIFY2(first.dir.endsWith(u"/export_letter.docx"_s), qPrintable(first.dir));
    QCOMPARE(ReadAll(QDir(dir).filePath(written)), stored);
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{written});

    // The next export of the run starts in that folder.
    MsgBox::QueueFileNames({});
    form_->actions().Export->trigger();
    QCOMPARE(MsgBox::LastFileDialog().dir, QDir(dir).filePath(u"export_letter.docx"_s));
}

void TestMainFormPreview::printImageToPdfFile()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = file(u"printed.pdf"_s);
    printer.setOutputFileName(out);
    PrintImage(printer, Picture(50, 40, qRgb(1, 2, 3)), u"PVX - photo"_s);
    QVERIFY(ReadAll(out).startsWith("%PDF"));
    QCOMPARE(printer.docName(), u"PVX - photo"_s);
}

// Print from the toolbar: the job carries the document's name after "PVX - ", once.
void TestMainFormPreview::printJobNamedOnce()
{
    OpenWindow(u"jobname"_s);
    SelectDocument(photo_);
    const QString out = file(u"jobname.pdf"_s);
    QPrinter *used = nullptr;
    MsgBox::QueueDialog([&](QDialog *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        if (print) {
            used = print->printer();
            used->setOutputFormat(QPrinter::PdfFormat);
            used->setOutputFileName(out);
        }
        return int(QDialog::Accepted);
    });
    form_->actions().SpeedButton8->click();
    QVERIFY(used);
    QVERIFY(ReadAll(out).startsWith("%PDF"));
    const QString name = Model()->index(Model()->RowOf(photo_), 0).data().toString();
    QCOMPARE(used->docName(), u"PVX - "_s + name);
}

void TestMainFormPreview::printedImageFits_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QRect>("printed");
    QTest::newRow("small stays at its size") << QSize(50, 40) << QSize(1000, 1400) << QRect(0, 0, 50, 40);
    QTest::newRow("exactly the page") << QSize(1000, 1400) << QSize(1000, 1400) << QRect(0, 0, 1000, 1400);
    QTest::newRow("wide photo") << QSize(6000, 4000) << QSize(1000, 1400) << QRect(0, 0, 1000, 666);
    QTest::newRow("tall scan") << QSize(2000, 5600) << QSize(1000, 1400) << QRect(0, 0, 500, 1400);
    QTest::newRow("wider only") << QSize(1200, 100) << QSize(1000, 1400) << QRect(0, 0, 1000, 83);
}

void TestMainFormPreview::printedImageFits()
{
    QFETCH(QSize, image);
    QFETCH(QSize, page);
    QFETCH(QRect, printed);
    QCOMPARE(PrintedImageRect(image, page), printed);
}

void TestMainFormPreview::printLargeImageWhole()
{
    // A photo far larger than an A4 page, with a red square in each corner: the printed page shows all four.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(qRgb(250, 250, 250));
    {
        QPainter p(&photo);
        for (const QPoint &c : {QPoint(0, 0), QPoint(5600, 0), QPoint(0, 3600), QPoint(5600, 3600)})
            p.fillRect(QRect(c, QSize(400, 400)), QColor(220, 0, 0));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(300); // a printer of 300 dots per inch: the photo has twice the dots of the page
    const QString out = file(u"printed-large.pdf"_s);
    printer.setOutputFileName(out);
    PrintImage(printer, photo, u"PVX - photo"_s);

    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(out);
    QVERIFY(doc);
    QCOMPARE(doc->numPages(), 1);
    const QImage page = doc->page(0)->renderToImage(72, 72);
    // The printable area in points, where the picture begins; it is as wide as that area.
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    const double scale = area.width() / photo.width();
    const auto red = [&page](QPointF at) {
        const QColor c = page.pixelColor(at.toPoint());
        return c.red() > 180 && c.green() < 80 && c.blue() < 80;
    };
    for (const QPointF &corner :
         {QPointF(200, 200), QPointF(5800, 200), QPointF(200, 3800), QPointF(5800, 3800)})
        QVERIFY2(red(area.topLeft() + corner * scale),
                 qPrintable(u"corner %1,%2"_s.arg(corner.x()).arg(corner.y())));
    // Nothing of it goes beyond the printable area, and its proportions are kept.
    QVERIFY(!red(area.topLeft() + QPointF(200, 4200) * scale));
}

void TestMainFormPreview::printOfficeDocumentAsPdf()
{
    FQ_REQUIRE_SERVICE(!QStandardPaths::findExecutable(u"soffice"_s).isEmpty(), "LibreOffice");
    OpenWindow(u"office"_s);
    const QString rtf =
        Write(file(u"office_letter.rtf"_s),
              "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard Dear landlord, the keys "
              "are in the box.\\par}");
    const int id = form_->AddDocumentFromFile(rtf, QString(), 1);
    QVERIFY(id > 0);
    form_->TreeView1Change();
    SelectDocument(id);
    QCOMPARE(form_->preview().current_kind(), DocumentKind::Ole);
    // LibreOffice makes a PDF of it; the print dialog and the printer are those of PDFs (here a PDF file in
    // place of a printer).
    const QString out = file(u"printed-office.pdf"_s);
    bool asked = false;
    MsgBox::QueueDialog([&](QDialog *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        asked = print != nullptr;
        if (print) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(out);
        }
        return int(QDialog::Accepted);
    });
    form_->actions().Print1->trigger();
    QVERIFY(asked);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(out);
    QVERIFY(doc);
    QVERIFY(doc->numPages() >= 1);
    // The page is printed as a picture of the converted page: its ink is there.
    const QImage page = doc->page(0)->renderToImage(72, 72);
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    QVERIFY(MsgBox::Recorded().isEmpty());
}

void TestMainFormPreview::panWithTheMouse()
{
    OpenWindow(u"pan"_s);
    settings_.Set(u"preview_size"_s, 0); // Actual: the picture is larger than the pane
    const QString big = file(u"big.jpg"_s);
    QVERIFY(Picture(2400, 1800, qRgb(20, 160, 90)).save(big, "JPEG"));
    const int id = form_->AddDocumentFromFile(big, QString(), 1);
    form_->TreeView1Change();
    SelectDocument(id);
    QCOMPARE(form_->preview().pvx_img->size(), QSize(2400, 1800));
    QScrollBar *h = form_->preview().ScrollBox1->horizontalScrollBar();
    QScrollBar *v = form_->preview().ScrollBox1->verticalScrollBar();
    h->setValue(100);
    v->setValue(100);

    xImageView *img = form_->preview().pvx_img;
    auto send = [img](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, img->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(img, &e);
    };
    send(QEvent::MouseMove, QPoint(300, 300), Qt::NoButton, Qt::NoButton);
    QCOMPARE(img->cursor().shape(), Qt::OpenHandCursor);
    send(QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(img->cursor().shape(), Qt::ClosedHandCursor);
    // Dragging up and to the left by (50, 80) scrolls right and down by as much.
    send(QEvent::MouseMove, QPoint(250, 220), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(h->value(), 150);
    QCOMPARE(v->value(), 180);
    send(QEvent::MouseButtonRelease, QPoint(250, 220), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(img->cursor().shape(), Qt::OpenHandCursor);
    // Another button does nothing.
    send(QEvent::MouseButtonPress, QPoint(250, 220), Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::RightButton);
    QCOMPARE(h->value(), 150);
}

// Properties (the toolbar's command on the selected document) for a picture, a PDF and an office document,
// which shows its own file name there and on the preview's card.
void TestMainFormPreview::propertiesForEveryKind()
{
    OpenWindow(u"props"_s);
    const int gifts =
        form_->AddDocumentFromFile(Write(file(u"Holiday.Gifts.docx"_s),
                                         xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes()),
                                   QString(), 1);
    form_->TreeView1Change();
    auto properties = [this](int id) {
        SelectDocument(id);
        QHash<QString, QString> shown;
        MsgBox::QueueDialog([&shown](QDialog *dialog) {
            if (dialog->objectName() == u"prp_dialog"_s) {
                for (QLabel *label : dialog->findChildren<QLabel *>()) {
                    if (label->objectName().startsWith(u"prp_"_s))
                        shown.insert(label->objectName(), label->text());
                }
                shown.insert(u"title"_s, dialog->windowTitle());
            }
            return int(QDialog::Accepted);
        });
        form_->actions().Properties->trigger();
        return shown;
    };
    QHash<QString, QString> p = properties(photo_);
    QCOMPARE(p.value(u"title"_s), u"props_photo Properties"_s);
    QCOMPARE(p.value(u"prp_type"_s), u"Image"_s);
    QCOMPARE(p.value(u"prp_dimensions"_s), u"120 x 80 pixels"_s);
    QCOMPARE(p.value(u"prp_format"_s), u"JPEG"_s);
    QVERIFY(p.value(u"prp_size"_s).contains(u" bytes)"_s));
    QCOMPARE(p.value(u"prp_folders"_s), u"Inbox"_s);

    p = properties(pdf_);
    QCOMPARE(p.value(u"prp_pages"_s), u"2"_s);
    QCOMPARE(p.value(u"prp_file"_s), u"props_pages.pdf"_s);

    // With the preview off as well: nothing needs to be shown for its properties.
    form_->actions().DocumentPreview1->trigger();
    p = properties(gifts);
    QCOMPARE(p.value(u"prp_file"_s), u"Holiday.Gifts.docx"_s);
    QCOMPARE(p.value(u"prp_class"_s), u"Word.Document.12"_s);
    form_->actions().DocumentPreview1->trigger();
    SelectDocument(docx_);
    SelectDocument(gifts);
    QCOMPARE(form_->preview().PVX->CardText().split(u'\n').value(1), u"Holiday.Gifts.docx"_s);
}

void TestMainFormPreview::finishEditingBar()
{
    OpenWindow(u"finish"_s);
    // No application is registered for JPEG images, so the desktop's opener gets the file; this one
    // rewrites it and hands it on, as openers do, so the end of the edit cannot be seen.
    QTemporaryDir env;
    QDir(env.path()).mkpath(u"bin"_s);
    const QString edited = file(u"finish_edited.jpg"_s);
    QVERIFY(Picture(16, 16, qRgb(9, 9, 9)).save(edited, "JPEG"));
    const QString opener =
        Write(env.filePath(u"bin/xdg-open"_s),
              (u"#!/bin/sh\ncp '"_s + edited + u"' \"$1\"\ntouch -m -d '2030-01-01' \"$1\"\n"_s).toUtf8());
    QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner);
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", env.filePath(u"bin"_s).toUtf8() + ':' + old_path);
    for (const char *var : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        qputenv(var, env.filePath(u"none"_s).toUtf8());
    settings_.Set(u"img_sys_editor"_s, true);

    SelectDocument(photo_);
    form_->actions().Edit->trigger();
    qputenv("PATH", old_path);
    QWidget *bar = form_->findChild<QWidget *>(u"finish_bar"_s);
    QVERIFY(bar);
    QVERIFY(Shown(bar));
    QVERIFY(form_->preview().ed_timer->isActive());
    // Once the opener has rewritten the file and gone, the edit still waits for the user.
    QTRY_VERIFY(EditWorkFiles(u"finish_photo.jpg"_s).size() == 1);
    const QString work = EditWorkFiles(u"finish_photo.jpg"_s).first();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(work).lastModified().date().year() == 2030, 20000);
    QTest::qWait(250); // a few ticks of the edit timer
    QVERIFY(form_->preview().ed_timer->isActive());

    MsgBox::QueueAnswer(QMessageBox::Yes);
    auto *finish = bar->findChild<QPushButton *>(u"finish_editing"_s);
    QVERIFY(finish);
    finish->click();
    QVERIFY(!Shown(bar));
    QVERIFY(!form_->preview().ed_timer->isActive());
    QCOMPARE(MsgBox::Recorded().last().caption, u"Document has changed"_s);
    QSqlQuery q =
        form_->workspace().db().Link()->Exec(u"select document, compressed from doc where id=?"_s, {photo_});
    QVERIFY(q.next());
    QByteArray stored = q.value(0).toByteArray();
    if (q.value(1).toInt() == 1)
        stored = DecompressContent(stored);
    QCOMPARE(stored, ReadAll(edited));
}

QTEST_MAIN(TestMainFormPreview)
#include "tst_main_form_preview.moc"
