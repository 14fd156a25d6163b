// The main window's preview pane: the three views of a document and their layout, the preview switch's
// reload, and the commands on the shown document (edit with write-back, export, print, properties).
#include "ui/main/preview_pane.h"

#include "core/db/doc_refs_ops.h"
#include "core/db/kinds.h"
#include "core/preview/preview_layout.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "core/shell/units.h"
#include "core/store/desktop_apps.h"
#include "core/store/doc_edit.h"
#include "core/store/doc_export.h"
#include "core/store/doc_properties.h"
#include "core/store/doc_types.h"
#include "core/store/left_edits.h"
#include "core/store/office_convert.h"
#include "core/store/office_pdf.h"
#include "core/store/pdf_document.h"
#include "ui/db/wait_rec_form.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_props_dialog.h"
#include "ui/main/app_windows.h"
#include "ui/main/main_actions.h"
#include "ui/main/pane_widgets.h"
#include "ui/main/workspace.h"
#include "ui/preview/image_view.h"
#include "ui/preview/pdf_view.h"
#include "ui/preview/preview_widget.h"
#include "ui/preview/zoom_bar.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The constructor builds a scroll area over xPanel2, which holds the image, PDF and object views,
// all hidden until LayoutPreview shows one. A zoom bar sits beneath, and everything goes into
// preview_panel under the caption "Preview". It also sets up the edit polling timer and the finish
// bar.
xPreviewPane::xPreviewPane(xWorkspace &workspace, xMainActions &actions, QWidget *parent_widget)
    : QObject(parent_widget), ws_(workspace), actions_(actions)
{
    ScrollBox1 = new QScrollArea;
    ScrollBox1->setObjectName(u"ScrollBox1"_s);
    // The scroll area does not resize xPanel2: the panel keeps the size PlaceObjectView or the
    // zoom gives it, and the area scrolls over that size.
    ScrollBox1->setWidgetResizable(false);
    xPanel2 = new QWidget;
    xPanel2->setObjectName(u"xPanel2"_s);
    pvx_img = new xImageView(xPanel2);
    pvx_img->hide();
    ScrollBox1->setWidget(xPanel2);
    // The zoom bar under the scrolled views.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ScrollBox1, 1);
    zoom_bar = new xZoomBar(content);
    column->addWidget(zoom_bar);
    Label5 = NewCaption(u"Label5"_s, u"Preview"_s);
    preview_panel = CaptionedPane(parent_widget, u"xPanel6"_s, Label5, content);

    pvx_ie = new xPdfView(xPanel2);
    pvx_ie->hide();
    PVX = new xObjectView(xPanel2);
    PVX->hide();
    // One zoom controller drives the scroll area, the panel, the image and PDF views and the bar.
    zoom = new xPreviewZoom(ScrollBox1, xPanel2, pvx_img, pvx_ie, zoom_bar, preview_panel);
    // The page picture comes after the card: the view takes its size then.
    connect(PVX, &xObjectView::PictureReady, this, &xPreviewPane::PlaceObjectView);
    // The filter works with the scroll area and watches the image view, the object view and the
    // panel.
    auto *pan = new xPanFilter(ScrollBox1, this);
    pan->Watch(pvx_img);
    pan->Watch(PVX);
    pan->Watch(xPanel2);

    ed_timer = new QTimer(this);
    ed_timer->setObjectName(u"ed_timer"_s);
    // While an edit is active, the timer calls ed_timerTimer every 100 ms.
    ed_timer->setInterval(100);
    connect(ed_timer, &QTimer::timeout, this, &xPreviewPane::ed_timerTimer);

    // The finish bar is a child of the parent widget. It is shown only when the editing program
    // cannot be observed or the end of the edit is unclear.
    finish_bar = new QWidget(parent_widget);
    finish_bar->setObjectName(u"finish_bar"_s);
    auto *bar_layout = new QHBoxLayout(finish_bar);
    bar_layout->addWidget(
        new QLabel(u"The document is open in another program. When you have saved it there:"_s));
    auto *finish = new QPushButton(u"Finish editing"_s);
    finish->setObjectName(u"finish_editing"_s);
    bar_layout->addWidget(finish);
    bar_layout->addStretch();
    connect(finish, &QPushButton::clicked, this, [this]() { EndEdit(); });
    finish_bar->hide();
}

xPreviewPane::~xPreviewPane() = default;

// Drops the current edit without finishing it and without emitting any signal.
void xPreviewPane::ForgetEdit()
{
    ed_timer->stop();
    editing_.reset();
}

QWidget *xPreviewPane::Owner() const
{
    // Dialogs and message boxes are parented to the top-level window that holds the scroll area.
    return ScrollBox1->window();
}

// Hides and empties all three views and the zoom, and shrinks the panel to 0×0 so no scroll range
// is left over.
void xPreviewPane::ClearPreview()
{
    if (!pvx_ie)
        return;
    pvx_ie->hide();
    pvx_ie->Clear();
    PVX->hide();
    PVX->Clear();
    pvx_img->hide();
    pvx_img->Clear();
    zoom->Hide();
    xPanel2->resize(0, 0);
}

// Returns the document's kind and records it in current_kind_. Without a store, the kind comes
// from the database row. With the preview on, the document is loaded and laid out, and a failed
// load gives nullopt. With it off, nothing is loaded and the store only notes the kind.
std::optional<DocumentKind> xPreviewPane::ShowPreview(int doc_id)
{
    if (!ws_.store())
        return current_kind_ = StoredDocumentKind(ws_.db(), doc_id);
    if (show_preview_) {
        if (!ws_.store()->LoadDocument(doc_id))
            return current_kind_ = std::nullopt;
        current_kind_ = ws_.store()->kind();
        shown_name_ = DocumentName(ws_.db(), doc_id);
        LayoutPreview();
        return current_kind_;
    }
    // Nothing is loaded: the kind comes from the row's name alone.
    const std::optional<DocumentKind> kind = StoredDocumentKind(ws_.db(), doc_id);
    if (kind)
        ws_.store()->NoteStoredKind(*kind);
    return current_kind_ = kind;
}

void xPreviewPane::LayoutPreview()
{
    if (!show_preview_ || !ws_.store() || !pvx_ie)
        return;
    ClearPreview();
    // Only one view is shown at a time. Image and Pdf use their own views with the zoom, and every
    // other kind goes to the object view. If the store holds no object, everything stays cleared.
    switch (ws_.store()->kind()) {
    case DocumentKind::Image:
        pvx_img->SetImage(ws_.store()->image());
        // The zoom of an image starts from the "preview_size" setting.
        zoom->ShowImage(ws_.settings().AsInteger(u"preview_size"_s));
        pvx_img->show();
        break;
    case DocumentKind::Pdf:
        pvx_ie->LoadFile(ws_.store()->work_file());
        zoom->ShowPdf();
        pvx_ie->show();
        break;
    default: {
        if (ws_.store()->object().IsNull())
            return;
        PVX->SetObject(ws_.store()->object(), FileNameOfObject(shown_name_, ws_.store()->object()),
                       ws_.store()->temp_dir());
        PlaceObjectView();
        PVX->show();
        break;
    }
    }
}

void xPreviewPane::PlaceObjectView()
{
    // The object view's preferred size is used as it is, unless the view shows a page picture.
    QSize size = PVX->PreferredSize();
    if (PVX->ShowsPicture()) {
        // The page picture as an A4 page at the screen's resolution, never enlarged beyond its pixels.
        const QScreen *screen = Owner()->screen();
        // 96 dpi is assumed when the window has no screen.
        const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
        const xPreviewLayout a4 = LayoutObjectPreview(QSizeF(), dpi, dpi);
        // The bound is the A4 size capped by the picture's own size, and the picture is scaled
        // into it with its aspect kept. If A4 came to 800×1100, a 1600×1600 picture would get a
        // bound of 800×1100 and be drawn at 800×800.
        size = size.scaled(a4.size.boundedTo(size), Qt::KeepAspectRatio);
    }
    PVX->setGeometry(0, 0, size.width(), size.height());
    // The panel takes the view's size, so the scroll range matches the view.
    xPanel2->resize(size);
}

void xPreviewPane::ReloadPreview(int id)
{
    if (!show_preview_ || id <= 0 || !ws_.store())
        return;
    try {
        // A loading error is shown in a box, and the pane stays as ShowPreview left it.
        current_kind_ = ShowPreview(id);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

bool xPreviewPane::EnsureDocumentLoaded(int id)
{
    // With the preview off nothing was loaded at selection.
    if (!ws_.store())
        return false;
    // With the preview on, the store is taken to hold the document loaded at selection, so callers
    // must pass the selected id.
    if (!show_preview_ && !ws_.store()->LoadDocument(id))
        return false;
    // current_kind_ is set from the store here, and the switches in Print and EditExecute read it
    // right after.
    current_kind_ = ws_.store()->kind();
    return true;
}

void xPreviewPane::Print(int id, const QString &caption)
{
    if (id <= 0 || ws_.busy() || !ws_.store())
        return;
    try {
        if (!EnsureDocumentLoaded(id))
            return;
        // The printer is made once and kept, so choices from the page setup and earlier print
        // dialogs carry over.
        if (!printer_)
            printer_ = std::make_unique<QPrinter>();
        const QString title = u"PVX - "_s + caption;
        // Images and PDFs are printed here after the print dialog. Every other kind goes through
        // PrintObjectThroughApplication.
        switch (*current_kind_) {
        case DocumentKind::Image: {
            QPrintDialog dialog(printer_.get(), Owner());
            if (MsgBox::Exec(&dialog) != QDialog::Accepted)
                return;
            PrintImage(*printer_, ws_.store()->image(), title);
            break;
        }
        case DocumentKind::Pdf: {
            QPrintDialog dialog(printer_.get(), Owner());
            if (MsgBox::Exec(&dialog) != QDialog::Accepted)
                return;
            PrintPdf(*printer_, ws_.store()->work_file(), title);
            break;
        }
        default:
            PrintObjectThroughApplication(id, title);
            break;
        }
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

// For a printable area of 4800×6600, a 600×400 image is drawn at 600×400 dots, and a 6000×4000
// image is scaled to 4800×3200. expandedTo keeps the result at least 1×1.
QRect PrintedImageRect(QSize image, QSize printable)
{
    // One image pixel on one printer dot, at the top left of the printable area; an image larger than that
    // area is scaled down to fit it whole, its proportions kept (at its pixel size a photo came out as its
    // top left corner).
    if (image.width() <= printable.width() && image.height() <= printable.height())
        return QRect(QPoint(0, 0), image);
    return QRect(QPoint(0, 0), image.scaled(printable, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
}

void PrintImage(QPrinter &printer, const QImage &image, const QString &title)
{
    printer.setDocName(title);
    QPainter p;
    if (!p.begin(&printer))
        throw xError(u"The printer could not be started"_s);
    // Only the size of this paint rectangle is used, in printer pixels at the printer's
    // resolution.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PrintedImageRect(image.size(), page.size()), image);
    p.end();
}

void PrintPdf(QPrinter &printer, const QString &pdf_file, const QString &title)
{
    std::unique_ptr<Poppler::Document> doc = OpenPdfFile(pdf_file);
    if (!doc || doc->isLocked())
        throw xError(u"The PDF document cannot be read for printing"_s);
    printer.setDocName(title);
    QPainter p;
    if (!p.begin(&printer))
        throw xError(u"The printer could not be started"_s);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Every page after the first starts a new sheet. Pages the document cannot supply are skipped.
    for (int i = 0; i < doc->numPages(); ++i) {
        if (i > 0)
            printer.newPage();
        std::unique_ptr<Poppler::Page> pg = doc->page(i);
        if (!pg)
            continue;
        const QSizeF pts = pg->pageSizeF();
        // The render resolution is the one that makes the page's points fit the paint rectangle:
        // 72 dpi times the smaller of the two ratios. An A4 page of 595×842 points on 4760×6736
        // pixels gives a scale of 8, so 576 dpi. max(1.0, …) keeps a page without size from
        // dividing by zero.
        const double scale =
            std::min(page.width() / std::max(1.0, pts.width()), page.height() / std::max(1.0, pts.height()));
        const double dpi = 72.0 * scale;
        const QImage img = pg->renderToImage(dpi, dpi);
        p.drawImage(QPoint(0, 0), img);
    }
    p.end();
}

void xPreviewPane::PropertiesExecute(int id)
{
    if (id <= 0 || ws_.busy() || !ws_.db().IsOpen())
        return;
    try {
        // Read from the database for every kind, whether the preview shows the document or not.
        const xDocProperties properties = ReadDocumentProperties(ws_.db(), id);
        // A doc_id of 0 means no properties were found, and nothing is shown.
        if (properties.doc_id == 0)
            return;
        ShowDocumentProperties(Owner(), properties);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

bool xPreviewPane::Editing() const
{
    return editing_ && editing_->Active();
}

void xPreviewPane::EditExecute(int id, const QString &caption)
{
    if (id <= 0 || ws_.busy() || !ws_.store())
        return;
    // Only one edit runs at a time. A second request while one is active is ignored.
    if (editing_ && editing_->Active())
        return;
    try {
        if (!EnsureDocumentLoaded(id))
            return;
        // The edit works on the document currently loaded in the store.
        editing_ = std::make_shared<xExternalEdit>(*ws_.store());
        // While the document's record cannot be had, the retry dialog is shown with the retry
        // callback. The result tells the edit whether the dialog was accepted.
        xLockWaitFn wait = [this](const std::function<bool()> &retry) {
            Twait_rec dialog(Owner());
            dialog.SetRetry(retry);
            return MsgBox::Exec(&dialog) == QDialog::Accepted;
        };
        bool ok = false;
        // Ole objects are opened for editing. Images and PDFs are extracted to a file named after
        // the caption with .jpg or .pdf added. Images use the system editor or "img_editor", as
        // "img_sys_editor" says; PDFs always use the system's program. Any other kind leaves ok
        // false.
        switch (*current_kind_) {
        case DocumentKind::Ole:
            ok = editing_->OpenForEditing(id, caption, wait);
            break;
        case DocumentKind::Image:
            ok = editing_->ExtractForEditing(id, caption + u".jpg"_s,
                                             ws_.settings().AsBoolean(u"img_sys_editor"_s),
                                             ws_.settings().AsString(u"img_editor"_s), wait);
            break;
        case DocumentKind::Pdf:
            ok = editing_->ExtractForEditing(id, caption + u".pdf"_s, true, QString(), wait);
            break;
        }
        if (!ok) {
            // Nothing to say when the user gave up waiting; a program that cannot be started is reported.
            const QString why = editing_->ErrorMessage();
            editing_.reset();
            if (!why.isEmpty())
                MsgBox::Warning(Owner(), LangString(1002), why);
            return;
        }
        // The identifier and caption are kept for EditEnded and for the close question.
        edit_doc_id_ = id;
        edit_caption_ = caption;
        emit EditLockChanged(true);
        // The finish bar shows at once when the edit cannot be watched. Otherwise the timer
        // watches it.
        finish_bar->setVisible(!editing_->Observable());
        ed_timer->start();
    } catch (const xError &e) {
        editing_.reset();
        MsgBox::Error(Owner(), e.message());
    }
}

// Returns true when the window may close. With an active edit the user chooses: Yes writes back,
// No discards, and Cancel or closing the box keeps the window open.
bool xPreviewPane::CloseWhileEditing()
{
    if (!editing_ || !editing_->Active())
        return true;
    const QString text =
        u"'%1' is still being edited in its application.\n\nYes: write the changes back now and close.\n"
        u"No: discard the edit and close.\nCancel: wait; the window stays open."_s.arg(edit_caption_);
    const auto answer =
        MsgBox::Show(Owner(), QMessageBox::Question, u"Folioquell"_s, text,
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return false;
    ed_timer->stop();
    finish_bar->hide();
    emit EditLockChanged(false);
    // Moving editing_ out makes Editing() false while Finish runs. If Finish throws, the edit, the
    // lock signal and the timer are all put back.
    std::shared_ptr<xExternalEdit> edit = std::move(editing_);
    bool written = false;
    try {
        written = edit->Finish(answer == QMessageBox::Yes);
    } catch (const xError &e) {
        // The file stays where it is for the next start; the window stays open to say why.
        editing_ = edit;
        emit EditLockChanged(true);
        ed_timer->start();
        MsgBox::Error(Owner(), e.message());
        return false;
    }
    // EditEnded tells whether the changes were written.
    emit EditEnded(edit_doc_id_, written);
    return true;
}

void xPreviewPane::OfferLeftEdits()
{
    if (!ws_.store())
        return;
    // Only edits left behind for the database that is open now are offered. For each one the user
    // chooses Yes to write back, No to discard or Cancel to keep it.
    const QString here = EditRecordDatabase(*ws_.store());
    for (const xLeftEdit &left : SweepWorkingFolders()) {
        if (left.database != here)
            continue; // another database's edit waits until that one is open
        const QString text =
            u"Folioquell ended while '%1' was being edited, and its working file was changed "
            u"since.\n\nWrite the changes back into the database?"_s.arg(left.caption);
        const auto answer =
            MsgBox::Show(Owner(), QMessageBox::Question, u"Folioquell"_s, text,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        try {
            if (answer == QMessageBox::Yes)
                WriteBackLeftEdit(*ws_.store(), left);
            else if (answer == QMessageBox::No)
                DiscardLeftEdit(left);
            // Cancel: asked again at the next start.
        } catch (const xError &e) {
            MsgBox::Error(Owner(), e.message());
        }
    }
}

// Polls the active edit. A failed start is ended without write-back and reported. An edit that has
// not ended may bring up the finish bar. An ended edit goes to EndEdit. With no active edit, the
// timer stops itself.
void xPreviewPane::ed_timerTimer()
{
    if (!editing_ || !editing_->Active()) {
        ed_timer->stop();
        return;
    }
    if (editing_->StartFailed()) {
        // Nothing was opened: the edit is given up, its working file goes, and the user learns why.
        ed_timer->stop();
        finish_bar->hide();
        std::shared_ptr<xExternalEdit> edit = std::move(editing_);
        const QString why = edit->ErrorMessage();
        try {
            edit->Finish(false);
        } catch (const xError &e) {
            MsgBox::Error(Owner(), e.message());
        }
        emit EditLockChanged(false);
        MsgBox::Warning(Owner(), LangString(1002), why);
        return;
    }
    if (!editing_->EditEnded()) {
        // The program ended, yet the file stays held or locked (an application that runs on, a lock it
        // left behind): the user may say the edit is over.
        if (editing_->EndUnclear() && finish_bar->isHidden())
            finish_bar->show();
        return;
    }
    EndEdit();
}

// Called from the timer or the finish button. The timer, the bar and the lock are cleared first,
// even when no edit remains. Changes are written back only when the edit asks and the user answers
// Yes to text 1015 (with %s replaced by the caption) under title 1016. EditEnded is emitted even
// after an error, with written false.
void xPreviewPane::EndEdit()
{
    ed_timer->stop();
    finish_bar->hide();
    emit EditLockChanged(false);
    if (!editing_)
        return;
    std::shared_ptr<xExternalEdit> edit = std::move(editing_);
    bool written = false;
    try {
        bool write = false;
        if (edit->ShouldAsk()) {
            const QString text = LangString(1015).replace(u"%s"_s, edit_caption_);
            write = MsgBox::Show(Owner(), QMessageBox::Question, LangString(1016), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        }
        written = edit->Finish(write);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
    emit EditEnded(edit_doc_id_, written);
}

void xPreviewPane::ExportExecute(int id, const QString &caption)
{
    if (id <= 0 || ws_.busy() || !ws_.store())
        return;
    try {
        if (!EnsureDocumentLoaded(id))
            return;
        // The filter follows the class of the current doc row.
        QString filter_text = ExportFileFilter(*ws_.db().Link(), ws_.store()->class_name());
        QStringList entries;
        // The filter text holds pairs of description and pattern, each followed by "|". Each pair
        // becomes one entry, and an odd part at the end is dropped.
        // "Word(*.doc)|*.doc|All(*.*)|*.*|" gives two entries.
        const QStringList parts = filter_text.split(u'|');
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            entries.append(parts[i] + u'|' + parts[i + 1] + u'|');
        // An object is offered in its own format first (a .docx before the table's .DOC, a file kept in a
        // package, a file without an extension), so the export gives back the very file; a format the
        // document types lack is added for it.
        if (current_kind_ == DocumentKind::Ole && !ws_.store()->object().IsNull()) {
            const QString native = QFileInfo(ws_.store()->object().NativeFileName()).suffix().toUpper();
            if (native.isEmpty()) {
                entries.prepend(u"Original file(*)|*|"_s);
            } else {
                const auto own = std::find_if(entries.begin(), entries.end(), [&native](const QString &e) {
                    // The entry whose pattern is "*." plus the suffix, compared without case, is
                    // moved to the front, so "DOCX" matches "*.docx". Without a match, a new entry
                    // is built from the object's type name.
                    return e.section(u'|', 1, 1).compare(u"*."_s + native, Qt::CaseInsensitive) == 0;
                });
                QString entry = own != entries.end() ? *own
                                                     : ws_.store()->object().UserTypeName() + u"(*."_s +
                                                           native + u")|*."_s + native + u'|';
                if (own != entries.end())
                    entries.erase(own);
                entries.prepend(entry);
            }
        }
        const QStringList qt_filters = QtFileDialogFilters(entries.join(QString()));
        // The first filter is preselected.
        QString selected = qt_filters.value(0);
        // The name proposed with the first filter's extension, in the folder of the last export of this run.
        const QString proposal =
            QDir(ExportFolder())
                .filePath(ExportPathWithExtension(SanitizeWorkFileName(caption), entries.value(0)));
        const QString name = MsgBox::SaveFileName(Owner(), u"Export Document"_s, proposal,
                                                  qt_filters.join(u";;"_s), &selected);
        if (name.isEmpty())
            return;
        // When the returned filter is not in the list, indexOf gives -1 and the first entry is
        // used.
        const qsizetype chosen = std::max<qsizetype>(0, qt_filters.indexOf(selected));
        // The chosen filter's extension is applied to the name the user entered.
        const QString path = ExportPathWithExtension(name, entries.value(chosen));
        // Remembered for the next export of this run.
        export_dir_ = QFileInfo(path).absolutePath();
        ExportDocument(*ws_.store(), id, path, !show_preview_);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

// On first use this is the Documents folder, or the home folder when that is not a directory.
// After that it is the folder of the last export.
QString xPreviewPane::ExportFolder()
{
    if (export_dir_.isEmpty()) {
        export_dir_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(export_dir_).isDir())
            export_dir_ = QDir::homePath();
    }
    return export_dir_;
}

void xPreviewPane::ExportDocuments(const QList<xBatchDoc> &docs)
{
    if (docs.isEmpty() || ws_.busy() || !ws_.store() || !ws_.db().IsOpen())
        return;
    const QString dir = MsgBox::ExistingDirectory(Owner(), u"Export Documents"_s, ExportFolder());
    if (dir.isEmpty())
        return;
    export_dir_ = dir;
    // One set is shared by every export of the batch and passed to ExportDocumentToFolder each
    // time.
    QSet<QString> taken;
    const xBatchResult r =
        RunDocumentBatch(Owner(), u"Exporting documents..."_s, u"exported"_s, docs,
                         [this, &dir, &taken](const xBatchDoc &doc) {
                             ExportDocumentToFolder(*ws_.db().Link(), doc.doc_id, dir, &taken);
                         });
    // The status line is set only when at least one document was exported.
    if (r.done > 0)
        actions_.SetStatusText(
            u"%1 exported to %2"_s.arg(DocumentCountText(r.done), QDir::toNativeSeparators(dir)));
}

void xPreviewPane::ShowSelectionProperties(const QList<xBatchDoc> &docs)
{
    if (docs.isEmpty() || ws_.busy() || !ws_.db().IsOpen())
        return;
    int images = 0, pdfs = 0, objects = 0;
    qint64 total = 0;
    QDateTime first_created, last_created, first_modified, last_modified;
    // Skips invalid times. Otherwise it widens the range from first to last so that it includes
    // when.
    const auto widen = [](QDateTime &first, QDateTime &last, const QDateTime &when) {
        if (!when.isValid())
            return;
        if (!first.isValid() || when < first)
            first = when;
        if (!last.isValid() || when > last)
            last = when;
    };
    try {
        for (const xBatchDoc &doc : docs) {
            // A document whose kind is unknown is counted as an embedded document.
            switch (StoredDocumentKind(ws_.db(), doc.doc_id).value_or(DocumentKind::Ole)) {
            case DocumentKind::Image:
                ++images;
                break;
            case DocumentKind::Pdf:
                ++pdfs;
                break;
            case DocumentKind::Ole:
                ++objects;
                break;
            }
            qint64 size = 0;
            QDateTime created, modified;
            // A document whose change entry cannot be read adds nothing to the size or the dates.
            if (ReadEntryChange(ws_.db(), doc.doc_id, &size, &modified, &created)) {
                total += size;
                widen(first_created, last_created, created);
                widen(first_modified, last_modified, modified);
            }
        }
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        return;
    }
    const auto span = [](const QDateTime &first, const QDateTime &last) {
        // Text 1008 when no time was valid. A single date when the first and last are equal.
        if (!first.isValid())
            return LangString(1008);
        return first == last ? DocListModel::DateText(first)
                             : DocListModel::DateText(first) + u" - "_s + DocListModel::DateText(last);
    };
    QStringList kinds;
    // Kinds with a count of zero are left out of the list.
    if (images)
        kinds.append(u"%1: %2"_s.arg(LangString(1060)).arg(images));
    if (pdfs)
        kinds.append(u"%1: %2"_s.arg(LangString(1061)).arg(pdfs));
    if (objects)
        kinds.append(u"Embedded document: %1"_s.arg(objects));
    QDialog dialog(Owner());
    dialog.setObjectName(u"prp_dialog"_s);
    dialog.setWindowTitle(u"Properties"_s);
    auto *form = new QFormLayout(&dialog);
    form->addRow(u"Selected:"_s, new QLabel(DocumentCountText(docs.size())));
    form->addRow(u"Kinds:"_s, new QLabel(kinds.join(u'\n')));
    form->addRow(u"Size:"_s, new QLabel(ReadableSize(total)));
    form->addRow(u"Created:"_s, new QLabel(span(first_created, last_created)));
    form->addRow(u"Modified:"_s, new QLabel(span(first_modified, last_modified)));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    form->addRow(buttons);
    MsgBox::Exec(&dialog);
}

void xPreviewPane::PrintObjectThroughApplication(int id, const QString &title)
{
    const xOleObject &o = ws_.store()->object();
    if (o.IsNull())
        return;
    // The object's native file is written into the store's temp folder as "print-" plus the id and
    // the file name, sanitized.
    const QString file = ws_.store()->temp_dir() +
                         SanitizeWorkFileName(u"print-"_s + QString::number(id) + u'-' + o.NativeFileName());
    o.WriteNativeFile(file);
    // LibreOffice makes a PDF of it, which goes through the print dialog and the printer as PDFs do.
    if (LibreOfficeAvailable()) {
        QString pdf;
        {
            BusyScope busy(ws_.windows() ? ws_.windows()->wait_f.get() : nullptr);
            // The native file is removed once the conversion is over, even when it throws. The
            // PDF's folder is removed when this method returns, whichever way it returns.
            const auto remove = qScopeGuard([&file] { QFile::remove(file); });
            pdf = ConvertOfficeToPdf(file, ws_.store()->temp_dir());
        }
        const auto remove_pdf =
            qScopeGuard([&pdf] { QDir(QFileInfo(pdf).absolutePath()).removeRecursively(); });
        QPrintDialog dialog(printer_.get(), Owner());
        if (MsgBox::Exec(&dialog) != QDialog::Accepted)
            return;
        PrintPdf(*printer_, pdf, title);
        return;
    }
    // Without LibreOffice the document's own application opens it, to be printed from there.
    QStringList command;
    // Without the converter, the desktop entry for the class's MIME type supplies the command line
    // for the file. Its first element is the program and the rest are its arguments. A class or
    // type without an entry gets a warning.
    if (const xDocClass *cls = o.DocClass()) {
        const QString entry = DesktopEntryForMimeType(cls->mimeType);
        if (!entry.isEmpty())
            command = DesktopEntryCommand(entry, file);
    }
    if (command.isEmpty()) {
        MsgBox::Warning(Owner(), LangString(1002),
                        u"No application to print \"%1\" is installed."_s.arg(o.NativeFileName()));
        return;
    }
    QProcess::startDetached(command.first(), command.mid(1));
}

void xPreviewPane::Printersetup1Click()
{
    // The same printer object Print uses, so the page setup made here applies to the next print.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(printer_.get(), Owner());
    dialog.exec();
}
