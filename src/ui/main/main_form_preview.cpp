// Main window Tmain_form: the preview pane (image, PDF pages, embedded document) and its layout,
// the preview switch's reload, printing and the object properties dialog.
#include "ui/main/main_form.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "core/db/doc_refs_ops.h"
#include "core/preview/preview_layout.h"
#include "ui/preview/preview_widget.h"
#include "core/store/file_kind.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/shell/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyle>
#include <QTreeView>
#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

// Creates the PDF view and the object view as hidden children of xPanel2, beside the image label
// pvx_img. One xPanFilter bound to ScrollBox1 watches the image label, the object view and the
// panel itself. pvx_ie is the sign that these views exist: ClearPreview and LayoutPreview do
// nothing until it is set.
void Tmain_form::BuildPreviewViews()
{
    pvx_ie = new xPdfView(xPanel2);
    pvx_ie->hide();
    PVX = new xObjectView(xPanel2);
    PVX->hide();
    auto *pan = new xPanFilter(ScrollBox1, this);
    pan->Watch(pvx_img);
    pan->Watch(PVX);
    pan->Watch(xPanel2);
}

void Tmain_form::ClearPreview()
{
    if (!pvx_ie)
        return;
    // All three views are hidden and the panel is shrunk to 0 x 0, so the next layout sets the
    // panel's size from the new document alone.
    pvx_ie->hide();
    pvx_ie->Clear();
    PVX->hide();
    pvx_img->hide();
    xPanel2->resize(0, 0);
}

// Returns the document kind, or 0 when loading fails. Without doc_saver, the kind is only read
// from the stored row and no state changes. With the preview on, the document is loaded and laid
// out.
int Tmain_form::ShowPreview(int doc_id)
{
    if (!doc_saver)
        return StoredDocumentKind(db, doc_id);
    if (show_preview) {
        if (!doc_saver->LoadDocument(doc_id))
            return 0;
        current_kind = doc_saver->kind;
        LayoutPreview();
        return current_kind;
    }
    // Nothing is loaded: the kind comes from the row's name alone.
    const int kind = StoredDocumentKind(db, doc_id);
    doc_saver->kind = kind;
    // Only a non-OLE kind gets a class name here: images get the image class and every other
    // non-OLE kind gets the PDF class. An OLE document keeps whatever class name doc_saver already
    // had.
    if (kind != kDocumentKindOle)
        doc_saver->class_name = kind == kDocumentKindImage ? kImageClassName : kPdfClassName;
    return kind;
}

void Tmain_form::LayoutPreview()
{
    if (!show_preview || !doc_saver || !pvx_ie)
        return;
    ClearPreview();
    const QSize panel = ScrollBox1->viewport()->size();
    switch (doc_saver->kind) {
    case kDocumentKindImage: {
        // The fit mode comes from the settings value preview_size and is handed unchanged to
        // LayoutImagePreview.
        const int mode = reg_vals.AsInteger(u"preview_size"_s);
        xPreviewLayout l = LayoutImagePreview(doc_saver->image.size(), panel, mode);
        // The scroll bar that the fitted picture brings takes room from the fitted side: fit to what is left.
        const int bar = ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Example in fit-height mode: a panel of 800 x 600 fits the picture to a height of 600. If
        // the picture is then 1000 wide, a horizontal bar appears, so the picture is fitted again
        // to 800 x (600 - bar). In the other fitting modes, except actual size, too much height
        // brings a vertical bar and takes width away instead.
        if (mode == kPreviewFitHeight && l.size.width() > panel.width())
            l = LayoutImagePreview(doc_saver->image.size(), panel - QSize(0, bar), mode);
        else if (mode != kPreviewActual && mode != kPreviewFitHeight && l.size.height() > panel.height())
            l = LayoutImagePreview(doc_saver->image.size(), panel - QSize(bar, 0), mode);
        pvx_img->setPixmap(QPixmap::fromImage(doc_saver->image));
        pvx_img->setGeometry(0, 0, l.size.width(), l.size.height());
        // On each axis the panel takes the larger of the layout's scroll range and the picture, so
        // the scroll area can reach the whole range.
        xPanel2->resize(std::max(l.h_range, l.size.width()), std::max(l.v_range, l.size.height()));
        pvx_img->show();
        break;
    }
    case kDocumentKindPdf: {
        pvx_ie->LoadFile(doc_saver->work_file);
        int w = std::max(100, panel.width());
        // The width is at least 100. For example, with a viewport of 500 x 700, if
        // HeightForWidth(500) is 900, it exceeds 700. The vertical bar will show, so the page is
        // laid out at 500 minus the bar's width.
        if (pvx_ie->HeightForWidth(w) > panel.height())
            w = std::max(100, w - ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        xPanel2->resize(w, pvx_ie->HeightForWidth(w));
        pvx_ie->setGeometry(0, 0, w, xPanel2->height());
        pvx_ie->show();
        break;
    }
    default: {
        // Without an object nothing is shown, and the panel stays cleared at 0 x 0.
        if (doc_saver->object.IsNull())
            return;
        PVX->SetObject(doc_saver->object, doc_saver->temp_dir);
        QSize size = PVX->PreferredSize();
        if (PVX->ShowsPicture()) {
            // The page picture as an A4 page at the screen's resolution, never enlarged beyond its pixels.
            const QScreen *screen = this->screen();
            const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
            const xPreviewLayout a4 = LayoutObjectPreview(QSizeF(), dpi, dpi);
            // The preferred size is fitted, keeping its aspect, into the smaller of itself and the
            // page bound on each axis. For example, 2000 x 3000 inside an 800 x 1100 bound becomes
            // 733 x 1100.
            size = size.scaled(a4.size.boundedTo(size), Qt::KeepAspectRatio);
        }
        PVX->setGeometry(0, 0, size.width(), size.height());
        xPanel2->resize(size);
        PVX->show();
        break;
    }
    }
}

void Tmain_form::ReloadPreviewAfterSwitch()
{
    const int id = SelectedDocument();
    // Nothing happens with the preview off, with no positive selection or with no saver. If
    // loading throws, current_kind keeps its previous value.
    if (!show_preview || id <= 0 || !doc_saver)
        return;
    try {
        current_kind = ShowPreview(id);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}

namespace {

// The caption of the selected entry in the document list.
QString SelectedCaption(DocListView *view)
{
    // selectedRows returns one index per fully selected row in the name column. The first of them
    // gives the caption, and an empty selection gives an empty string.
    const QModelIndexList rows = view->selectionModel()->selectedRows(DocListModel::ColName);
    return rows.isEmpty() ? QString() : rows.first().data(Qt::DisplayRole).toString();
}

} // namespace

bool Tmain_form::SelectDocumentById(int doc_id)
{
    const int row = docs_view->model()->RowOf(doc_id);
    // A negative row means the id is not in the current list. ClearAndSelect with Rows replaces
    // the whole selection with that one row.
    if (row < 0)
        return false;
    docs_view->selectionModel()->select(docs_view->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

QString Tmain_form::SelectedDocumentCaption() const
{
    return SelectedCaption(docs_view);
}

bool Tmain_form::EnsureDocumentLoaded(int id)
{
    // With the preview off nothing was loaded at selection.
    if (!doc_saver)
        return false;
    // With the preview on, the document was already loaded at selection. Either way, current_kind
    // then matches the saver's kind.
    if (!show_preview && !doc_saver->LoadDocument(id))
        return false;
    current_kind = doc_saver->kind;
    return true;
}

void Tmain_form::SpeedButton8Click()
{
    const int id = SelectedDocument();
    // Ignored while the database is busy. printer_ is created once and reused, so the choices made
    // in the print dialog stay for the next print.
    if (id <= 0 || db_busy || !doc_saver)
        return;
    try {
        if (!EnsureDocumentLoaded(id))
            return;
        if (!printer_)
            printer_ = std::make_unique<QPrinter>();
        const QString title = u"PVX - "_s + SelectedDocumentCaption();
        switch (current_kind) {
        case kDocumentKindImage: {
            QPrintDialog dialog(printer_.get(), this);
            // Cancelling the dialog prints nothing. OLE and other kinds skip the dialog and go to
            // PrintObject.
            if (MsgBox::Exec(&dialog) != QDialog::Accepted)
                return;
            PrintImage(*printer_, doc_saver->image, title);
            break;
        }
        case kDocumentKindPdf: {
            QPrintDialog dialog(printer_.get(), this);
            if (MsgBox::Exec(&dialog) != QDialog::Accepted)
                return;
            PrintPdf(*printer_, doc_saver->work_file, title);
            break;
        }
        default:
            PrintObject(id);
            break;
        }
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}

void PrintImage(QPrinter &printer, const QImage &image, const QString &title)
{
    printer.setDocName(title);
    QPainter p;
    // Throws xError when the printer cannot be started. The image is drawn without scaling.
    if (!p.begin(&printer))
        throw xError(u"The printer could not be started"_s);
    // At its own pixel size, one image pixel on one printer dot, at the top left of the page.
    p.drawImage(QPoint(0, 0), image);
    p.end();
}

void PrintPdf(QPrinter &printer, const QString &pdf_file, const QString &title)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf_file);
    if (!doc || doc->isLocked())
        throw xError(u"The PDF document cannot be read for printing"_s);
    printer.setDocName(title);
    QPainter p;
    if (!p.begin(&printer))
        throw xError(u"The printer could not be started"_s);
    // The printable area is taken in device pixels. scale is device pixels per PDF point, and the
    // smaller axis wins so the whole page fits. Example: a 612 x 792 pt page on a 4800 x 6300 px
    // area gives min(7.843, 7.955) = 7.843, so the page is rendered at about 565 dpi. max(1.0, …)
    // keeps a page of zero size from dividing by zero.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    for (int i = 0; i < doc->numPages(); ++i) {
        if (i > 0)
            printer.newPage();
        std::unique_ptr<Poppler::Page> pg = doc->page(i);
        if (!pg)
            continue;
        const QSizeF pts = pg->pageSizeF();
        const double scale =
            std::min(page.width() / std::max(1.0, pts.width()), page.height() / std::max(1.0, pts.height()));
        const double dpi = 72.0 * scale;
        const QImage img = pg->renderToImage(dpi, dpi);
        p.drawImage(QPoint(0, 0), img);
    }
    p.end();
}

void Tmain_form::PrintObject(int id)
{
    // Printed by the document's own application or by LibreOffice; the edit machinery gives the file.
    PrintObjectThroughApplication(id);
}

void Tmain_form::PropertiesExecute()
{
    const int id = SelectedDocument();
    if (id <= 0 || db_busy || !doc_saver)
        return;
    try {
        // Only an OLE document with a loaded object gets the dialog. Any other case returns
        // silently.
        if (!EnsureDocumentLoaded(id) || current_kind != kDocumentKindOle || doc_saver->object.IsNull())
            return;
        const xOleObject &o = doc_saver->object;
        QDialog dialog(this);
        dialog.setObjectName(u"prp_dialog"_s);
        dialog.setWindowTitle(o.UserTypeName() + u" Properties"_s);
        auto *form = new QFormLayout(&dialog);
        QDateTime created, modified;
        // When the doc_refs row is missing, both dates stay invalid and their labels show nothing.
        QSqlQuery q = db.Link()->Exec(u"select d_created, d_modified from doc_refs where doc_id=?"_s, {id});
        if (q.next()) {
            created = q.value(0).toDateTime();
            modified = q.value(1).toDateTime();
        }
        form->addRow(u"Class:"_s, new QLabel(o.ProgId()));
        form->addRow(u"Type:"_s, new QLabel(o.UserTypeName()));
        form->addRow(u"File name:"_s, new QLabel(o.NativeFileName()));
        form->addRow(u"Size:"_s, new QLabel(QLocale().formattedDataSize(o.NativeBytes().size())));
        form->addRow(u"Created:"_s, new QLabel(QLocale().toString(created, QLocale::ShortFormat)));
        form->addRow(u"Modified:"_s, new QLabel(QLocale().toString(modified, QLocale::ShortFormat)));
        // The labels and the buttons belong to the dialog through its layout, so they are freed
        // with the dialog when this method returns.
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        form->addRow(buttons);
        MsgBox::Exec(&dialog);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}
