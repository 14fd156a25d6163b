// Main window Tmain_form: the open database's document store, the Import command and the import of single
// files for the other creation paths; each file that fails gets its own "Import Error" box.
#include "ui/main/main_form.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "ui/shell/wait_f_form.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"
#include "core/store/doc_types.h"
#include "ui/main/app_windows.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

using namespace Qt::StringLiterals;

void Tmain_form::BuildDocumentStore()
{
    doc_saver.reset();
    import_filters_.clear();
    if (db.IsOpen() && db.ds_d_cont())
        doc_saver = std::make_unique<xOleDocSaver>(*db.ds_d_cont());
}

void Tmain_form::ShowImportError(const QString &path, const QString &message, QWidget *owner)
{
    // The pointer, not the hourglass, while the user reads the box.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    MsgBox::Show(owner ? owner : this, QMessageBox::Warning, LangString(1062), path + u'\n' + message);
    QApplication::restoreOverrideCursor();
}

int Tmain_form::AddDocumentFromFile(const QString &path, const QString &notes, int folder_id, BusyScope *busy,
                                    QWidget *owner)
{
    if (!doc_saver)
        return 0;
    xDocTarget target{*doc_saver, *db.ds_refs(), *db.ds_docs(), use_compression};
    adding_document = true;
    try {
        const int id = ::AddDocumentFromFile(target, path, notes, folder_id);
        current_kind = doc_saver->kind;
        adding_document = false;
        return id;
    } catch (const std::exception &e) {
        adding_document = false;
        if (busy)
            busy->Close();
        const auto *x = dynamic_cast<const xError *>(&e);
        ShowImportError(path, x ? x->message() : QString::fromUtf8(e.what()), owner);
        return 0;
    }
}

void Tmain_form::ImportExecute()
{
    if (db_busy || !doc_saver)
        return;
    const int folder = SelectedFolder();
    if (folder <= 0) {
        MsgBox::Warning(this, u"Folioquell"_s, LangString(1011));
        return;
    }
    // The document types are read once per database, the first time the dialog is needed.
    if (import_filters_.isEmpty())
        import_filters_ = QtFileDialogFilters(ImportFileFilter(*db.Link()));
    QString selected = import_filters_.value(1); // "All Documents"
    const QStringList files =
        MsgBox::OpenFileNames(this, u"Import Document"_s, QString(), import_filters_.join(u";;"_s), &selected,
                              QFileDialog::HideNameFilterDetails);
    if (files.isEmpty())
        return;

    {
        BusyScope busy(windows() ? windows()->wait_f.get() : nullptr);
        pvx_img->hide();
        SetStatusText(LangString(1012));
        xDocTarget target{*doc_saver, *db.ds_refs(), *db.ds_docs(), use_compression};
        adding_document = true;
        // From the last file chosen to the first; a failing file is reported and the others go on.
        const QList<int> ids =
            ImportFiles(target, files, QString(), folder, [&](const QString &path, const QString &message) {
                busy.Close();
                ShowImportError(path, message);
            });
        if (!ids.isEmpty())
            current_kind = doc_saver->kind;
        adding_document = false;
    }
    SetStatusText(QString());
    TreeView1Change();
}
