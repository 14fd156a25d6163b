// The main window's preview pane ("xPanel6" with "ScrollBox1"): the selected document shown as an image,
// PDF pages or an embedded document's picture, and the commands on that document: Edit (with the edit
// timer and the "Finish editing" bar), Export, Print and Properties.
#pragma once

#include "core/db/kinds.h"
#include "ui/docs/doc_batch.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QImage;
class QLabel;
class QPrinter;
class QRect;
class QSize;
class QScrollArea;
class QTimer;
class QWidget;
class xExternalEdit;
class xImageView;
class xMainActions;
class xObjectView;
class xPdfView;
class xPreviewZoom;
class xWorkspace;
class xZoomBar;

class xPreviewPane : public QObject
{
    Q_OBJECT
public:
    xPreviewPane(xWorkspace &workspace, xMainActions &actions, QWidget *parent_widget);
    ~xPreviewPane() override;

    QWidget *preview_panel = nullptr; // "xPanel6": caption "Preview" above the scroll box
    QLabel *Label5 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *xPanel2 = nullptr; // the scrolled surface holding the three views
    xImageView *pvx_img = nullptr;
    xPdfView *pvx_ie = nullptr;
    xObjectView *PVX = nullptr;
    xZoomBar *zoom_bar = nullptr; // under the views: Fit, Actual size, zoom, a PDF's pages
    xPreviewZoom *zoom = nullptr;
    QTimer *ed_timer = nullptr;
    QWidget *finish_bar = nullptr; // offered when the end of an edit cannot be observed

    // The "show_preview" switch: off, selecting a document reads only its kind.
    bool ShowsPreview() const { return show_preview_; }
    void SetShowPreview(bool on) { show_preview_ = on; }
    // Kind of the selected document; none when no document is shown.
    std::optional<DocumentKind> current_kind() const { return current_kind_; }

    // Shows the document (loaded when the preview is on, else only its kind is read) and returns its
    // kind, none when there is no such document. Throws xError.
    std::optional<DocumentKind> ShowPreview(int doc_id);
    void ClearPreview();
    void LayoutPreview();
    // Loads the document into the preview again (after the switch was turned on or an edit ended);
    // errors are shown.
    void ReloadPreview(int doc_id);

    void EditExecute(int doc_id, const QString &caption);
    // Whether a document is being edited in its application (the window is locked meanwhile).
    bool Editing() const;
    // Closing the window while a document is edited in its application: asks whether to wait (the window
    // stays open), write the working file back now, or discard the edit. False keeps the window open.
    bool CloseWhileEditing();
    // At start: edits that a run which ended left behind, for the open database, are offered for writing
    // back; other leftovers of ended runs are swept.
    void OfferLeftEdits();
    void ed_timerTimer();
    // Drops the edit without writing anything back (the working file and its record stay); before the
    // store goes.
    void ForgetEdit();
    void EndEdit();
    void ExportExecute(int doc_id, const QString &caption);
    // Several documents: a folder is asked for, each is written there under its own name (a name taken
    // twice gets " (2)"), one at a time with progress; what failed is said at the end.
    void ExportDocuments(const QList<xBatchDoc> &docs);
    void Print(int doc_id, const QString &caption);
    void PropertiesExecute(int doc_id);
    // Properties of several documents: how many, their kinds, their sizes and dates together.
    void ShowSelectionProperties(const QList<xBatchDoc> &docs);
    void Printersetup1Click();

signals:
    // An edit started (locked) or ended (unlocked): the window locks its other commands meanwhile.
    void EditLockChanged(bool locked);
    // The edit of this document ended; written: its entry was updated with the new content.
    void EditEnded(int doc_id, bool written);

private:
    QWidget *Owner() const;
    void PlaceObjectView();
    bool EnsureDocumentLoaded(int id);
    void PrintObjectThroughApplication(int id, const QString &title);
    // Where exports start: the folder of the last export of this run, else the user's documents folder.
    QString ExportFolder();

    xWorkspace &ws_;
    xMainActions &actions_;
    bool show_preview_ = true;
    std::optional<DocumentKind> current_kind_;
    QString shown_name_; // the entry's name of the document shown
    std::shared_ptr<xExternalEdit> editing_;
    int edit_doc_id_ = 0;
    QString edit_caption_;
    std::unique_ptr<QPrinter> printer_;
    QString export_dir_; // where the last export of this run went; the next one starts there
};

// Where an image of that many pixels is printed in a printable area of that many printer dots: at its pixel
// size at the top left, or scaled down to fit whole when it is larger (proportions kept).
QRect PrintedImageRect(QSize image, QSize printable);
// An image as PrintedImageRect places it; a PDF page after page. Throw xError.
void PrintImage(QPrinter &printer, const QImage &image, const QString &title);
void PrintPdf(QPrinter &printer, const QString &pdf_file, const QString &title);
