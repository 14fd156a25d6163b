// Main window Tmain_form: editing the selected document in its application or an image editor (the window
// is locked while the edit runs and the edit timer watches for its end), the write-back, and Export.
#include "ui/main/main_form.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/db/wait_rec_form.h"
#include "ui/preview/preview_widget.h"
#include "core/store/doc_edit.h"
#include "core/store/doc_types.h"
#include "core/store/file_kind.h"
#include "ui/docs/doc_list_view.h"
#include "ui/shell/message_box.h"

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

void Tmain_form::ConnectPreviewAndEditCommands()
{
    BuildPreviewViews();
    ed_timer = new QTimer(this);
    ed_timer->setObjectName(u"ed_timer"_s);
    // The edit is polled ten times a second: each tick, ed_timerTimer asks the running edit
    // whether it has ended and calls EndEdit once it has.
    ed_timer->setInterval(100);
    connect(ed_timer, &QTimer::timeout, this, &Tmain_form::ed_timerTimer);

    // The bar offered when the end of an edit cannot be observed.
    finish_bar_ = new QWidget(this);
    finish_bar_->setObjectName(u"finish_bar"_s);
    auto *bar_layout = new QHBoxLayout(finish_bar_);
    bar_layout->addWidget(
        new QLabel(u"The document is open in another program. When you have saved it there:"_s));
    auto *finish = new QPushButton(u"Finish editing"_s);
    finish->setObjectName(u"finish_editing"_s);
    bar_layout->addWidget(finish);
    bar_layout->addStretch();
    // The manual way to end an edit whose end cannot be watched. EndEdit stops the timer, unlocks
    // the window and, if the edit asks, offers to write the document back.
    connect(finish, &QPushButton::clicked, this, [this]() { EndEdit(); });
    finish_bar_->hide();
    // Stretch factor 1 lets the bar take the free width of the status bar while it is visible.
    // StatusBar1 must already exist at this point.
    StatusBar1->addPermanentWidget(finish_bar_, 1);

    connect(Edit, &QAction::triggered, this, &Tmain_form::EditExecute);
    connect(EditDocument1, &QAction::triggered, this, &Tmain_form::EditExecute);
    connect(Export, &QAction::triggered, this, &Tmain_form::ExportExecute);
    connect(Export2, &QAction::triggered, this, &Tmain_form::ExportExecute);
    connect(Properties, &QAction::triggered, this, &Tmain_form::PropertiesExecute);
    connect(Properties2, &QAction::triggered, this, &Tmain_form::PropertiesExecute);
    connect(Print1, &QAction::triggered, this, &Tmain_form::SpeedButton8Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &Tmain_form::SpeedButton8Click);
    // A double-click in either document view starts an edit. The clicked index is dropped, so
    // EditExecute works on SelectedDocument.
    connect(docs_view->details(), &QAbstractItemView::doubleClicked, this, &Tmain_form::EditExecute);
    connect(docs_view->icons(), &QAbstractItemView::doubleClicked, this, &Tmain_form::EditExecute);
}

// While an edit runs, the toolbar, the notes, the preview, the document list, the folder side and
// every top-level menu are switched off. The finish bar sits in the status bar, so it stays
// usable.
void Tmain_form::SetEditLock(bool locked)
{
    ToolBar1->setEnabled(!locked);
    notes_panel->setEnabled(!locked);
    preview_panel->setEnabled(!locked);
    ScrollBox1->setEnabled(!locked);
    xPanel4->setEnabled(!locked);
    Panel2->setEnabled(!locked);
    // Disabling a top-level menu's action greys out the whole menu with all its items.
    for (QAction *menu : menuBar()->actions())
        menu->setEnabled(!locked);
}

void Tmain_form::EditExecute()
{
    const int id = SelectedDocument();
    // Does nothing with no positive selection, while the database is busy, or without a document
    // store.
    if (id <= 0 || db_busy || !doc_saver)
        return;
    // Only one edit at a time: a second request is ignored while the current one is active.
    if (editing_ && editing_->Active())
        return;
    const QString caption = SelectedDocumentCaption();
    try {
        // If the document cannot be loaded, the edit is quietly abandoned.
        if (!EnsureDocumentLoaded(id))
            return;
        editing_ = std::make_shared<xExternalEdit>(*doc_saver);
        // Handed to the open and extract calls. It shows Twait_rec with the retry function and
        // returns true only when the dialog closes as Accepted.
        xLockWaitFn wait = [this](const std::function<bool()> &retry) {
            Twait_rec dialog(this);
            dialog.SetRetry(retry);
            return MsgBox::Exec(&dialog) == QDialog::Accepted;
        };
        bool ok = false;
        // OLE objects open in their own application. Images are extracted with a .jpg name, and
        // the "img_sys_editor" and "img_editor" settings choose the system editor or a set
        // program. PDFs always go to the system handler. Any other kind leaves ok false.
        switch (current_kind) {
        case kDocumentKindOle:
            ok = editing_->OpenForEditing(id, caption, wait);
            break;
        case kDocumentKindImage:
            ok = editing_->ExtractForEditing(id, caption + u".jpg"_s, reg_vals.AsBoolean(u"img_sys_editor"_s),
                                             reg_vals.AsString(u"img_editor"_s), wait);
            break;
        case kDocumentKindPdf:
            ok = editing_->ExtractForEditing(id, caption + u".pdf"_s, true, QString(), wait);
            break;
        default:
            break;
        }
        if (!ok) {
            // Nothing to say when the user gave up waiting; a program that cannot be started is reported.
            const QString why = editing_->ErrorMessage();
            editing_.reset();
            if (!why.isEmpty())
                MsgBox::Warning(this, LangString(1002), why);
            return;
        }
        // EndEdit uses the remembered id to decide whether to reload the preview, and the caption
        // for its question.
        edit_doc_id_ = id;
        edit_caption_ = caption;
        SetEditLock(true);
        // The finish bar appears only when the edit's end cannot be observed. Otherwise the timer
        // alone detects it.
        finish_bar_->setVisible(!editing_->Observable());
        ed_timer->start();
    } catch (const xError &e) {
        // Dropping the edit object leaves editing_ empty, so a later EditExecute is not blocked by
        // the active check.
        editing_.reset();
        MsgBox::Error(this, e.message());
    }
}

void Tmain_form::ed_timerTimer()
{
    // The timer stops itself once there is no active edit.
    if (!editing_ || !editing_->Active()) {
        ed_timer->stop();
        return;
    }
    if (!editing_->EditEnded())
        return;
    EndEdit();
}

void Tmain_form::EndEdit()
{
    // The window is unlocked before the question box so the box's owner is usable again. The timer
    // is stopped first so no further tick arrives.
    ed_timer->stop();
    finish_bar_->hide();
    SetEditLock(false);
    if (!editing_)
        return;
    // Moving the edit out empties editing_ before the modal question. A second call, from the
    // finish button or a tick, then stops at the null check.
    std::shared_ptr<xExternalEdit> edit = std::move(editing_);
    try {
        bool write = false;
        // When the edit does not ask, write stays false and Finish(false) is called.
        if (edit->ShouldAsk()) {
            // LangString(1015) is a template whose "%s" is replaced by the edited document's
            // caption.
            const QString text = LangString(1015).replace(u"%s"_s, edit_caption_);
            write = MsgBox::Show(this, QMessageBox::Question, LangString(1016), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        }
        edit->Finish(write);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
    // The preview is reloaded only if the edited document is still selected, even when Finish
    // threw.
    if (show_preview && SelectedDocument() == edit_doc_id_)
        ReloadPreviewAfterSwitch();
}

void Tmain_form::ExportExecute()
{
    const int id = SelectedDocument();
    // Same guards as EditExecute.
    if (id <= 0 || db_busy || !doc_saver)
        return;
    try {
        if (!EnsureDocumentLoaded(id))
            return;
        // The filter follows the class of the current doc row.
        QString filter_text = ExportFileFilter(*db.Link(), doc_saver->class_name);
        // An object whose own format the document types lack (a .docx beside the table's .DOC) is offered in
        // that format first, so the exported file opens in other programs.
        if (current_kind == kDocumentKindOle && !doc_saver->object.IsNull()) {
            // For example, a native name "letter.docx" gives "DOCX". That suffix is added only if
            // "|*.DOCX|" is not already in the filter. It is added as "<type
            // name>(*.DOCX)|*.DOCX|" at the front, so it becomes the first choice.
            const QString native = QFileInfo(doc_saver->object.NativeFileName()).suffix().toUpper();
            if (!native.isEmpty() && !filter_text.contains(u"|*."_s + native + u'|'))
                filter_text.prepend(doc_saver->object.UserTypeName() + u"(*."_s + native + u")|*."_s +
                                    native + u'|');
        }
        // Pairs the "description|pattern|" parts back into one entry each. For
        // "A(*.X)|*.X|B(*.Y)|*.Y|", the split gives five parts, the trailing one empty. The loop
        // runs for i = 0 and 2 and skips the lone tail. The chosen index into qt_filters is used
        // on entries, so both lists are taken to be in the same order.
        QStringList entries;
        const QStringList parts = filter_text.split(u'|');
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            entries.append(parts[i] + u'|' + parts[i + 1] + u'|');
        const QStringList qt_filters = QtFileDialogFilters(filter_text);
        QString selected = qt_filters.value(0);
        const QString name = MsgBox::SaveFileName(this, u"Export Document"_s, SelectedDocumentCaption(),
                                                  qt_filters.join(u";;"_s), &selected);
        if (name.isEmpty())
            return;
        // The chosen filter's extension is appended even when the name ends with it already.
        const qsizetype chosen = std::max<qsizetype>(0, qt_filters.indexOf(selected));
        const QString path = name + ExportFilterExtension(entries.value(chosen));
        // The last argument is the inverse of show_preview.
        ExportDocument(*doc_saver, id, path, !show_preview);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}

// Prints by writing the object's native file to the store's temp directory, as "print-<id>-<native
// name>" passed through SanitizeWorkFileName. The file is handed to a program started detached.
// Nothing is printed when the document has no object.
void Tmain_form::PrintObjectThroughApplication(int id)
{
    const xOleObject &o = doc_saver->object;
    if (o.IsNull())
        return;
    const QString file = doc_saver->temp_dir +
                         SanitizeWorkFileName(u"print-"_s + QString::number(id) + u'-' + o.NativeFileName());
    o.WriteNativeFile(file);
    // LibreOffice prints to the default printer without a window; else the application's own print.
    QStringList command;
    // A soffice found on the PATH is preferred. Otherwise the desktop entry for the object's class
    // MIME type supplies the command.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (!soffice.isEmpty()) {
        command = {soffice, u"--headless"_s, u"-p"_s, file};
    } else if (const xDocClass *cls = o.DocClass()) {
        const QString entry = DesktopEntryForMimeType(cls->mimeType);
        if (!entry.isEmpty())
            command = DesktopEntryCommand(entry, file);
    }
    if (command.isEmpty()) {
        MsgBox::Warning(this, LangString(1002),
                        u"No application to print \"%1\" is installed."_s.arg(o.NativeFileName()));
        return;
    }
    // The program is not waited for, so the printed file is left in the temp directory.
    QProcess::startDetached(command.first(), command.mid(1));
}
