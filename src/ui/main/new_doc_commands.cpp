// The main window's new documents and options: the Create command, the quick-document menus and their
// items, and the Options dialog with the settings it writes.
#include "ui/main/new_doc_commands.h"

#include "core/db/connection.h"
#include "core/db/quick_docs.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/store/doc_create.h"
#include "core/store/doc_templates.h"
#include "ui/docs/class_list.h"
#include "ui/docs/cust_nd_form.h"
#include "ui/docs/doc_typs_form.h"
#include "ui/docs/nd_props_form.h"
#include "ui/docs/options_form.h"
#include "ui/main/app_windows.h"
#include "ui/main/doc_list_pane.h"
#include "ui/main/main_actions.h"
#include "ui/main/workspace.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// The fixed items of "&New" before the quick documents: "&Folder", "&Document..." and a separator.
constexpr int kFixedNewItems = 3;

} // namespace

// References to the workspace, the actions and the list pane are kept, so all three must outlive
// this object. The window becomes its Qt parent.
xNewDocCommands::xNewDocCommands(xWorkspace &workspace, xMainActions &actions, xDocListPane &list,
                                 QWidget *window)
    : QObject(window), ws_(workspace), actions_(actions), list_(list), window_(window)
{
}

int xNewDocCommands::CreateFromClass(const QString &progid, const QString &name, const QString &notes,
                                     int folder_id, int printable)
{
    // cls is null for an unknown progid. In that case no wait window is shown.
    const xDocClass *cls = DocClassByProgId(progid);
    int id = 0;
    // A legacy form is made by LibreOffice the first time, which takes a few seconds.
    BusyScope busy(cls && TemplateIsConverted(cls->templateKind) && ws_.windows()
                       ? ws_.windows()->wait_f.get()
                       : nullptr);
    // The list pane is told that a document is being added for the length of the call. The flag is
    // reset on both the success path and the error path.
    list_.SetAddingDocument(true);
    try {
        xDocTarget target = ws_.Target();
        id = AddDocumentFromClass(target, name, notes, progid, folder_id, printable);
    } catch (const xError &e) {
        list_.SetAddingDocument(false);
        // The wait window is closed before the error box is shown.
        busy.Close();
        MsgBox::Error(window_, e.message());
        return 0;
    }
    list_.SetAddingDocument(false);
    return id;
}

int xNewDocCommands::CreateExecute(int folder_id)
{
    // Refused while the workspace is busy, or while it has no store or no windows.
    if (ws_.busy() || !ws_.store() || !ws_.windows())
        return 0;
    // A folder identifier of 0 or less means no folder is selected.
    if (folder_id <= 0) {
        MsgBox::Warning(window_, LangString(1002), LangString(1011));
        return 0;
    }
    const xDocClass *cls = nullptr;
    QString name, notes;
    if (!AskNewDocumentClass(*ws_.windows()->cust_nd, cls, name, notes))
        return 0;
    // Documents made here are created with printable set to 1; quick documents get 0.
    return CreateFromClass(cls->progId, name, notes, folder_id, 1);
}

int xNewDocCommands::QuickDocumentClick(const QString &caption, int folder_id)
{
    if (ws_.busy() || !ws_.store() || !ws_.windows())
        return 0;
    if (folder_id <= 0) {
        MsgBox::Warning(window_, LangString(1001), LangString(1001));
        return 0;
    }
    QString progid;
    try {
        // Looks up the class of the fastdocs row with this caption. An empty result creates
        // nothing.
        progid = QuickDocumentClass(ws_.db(), caption);
    } catch (const xError &e) {
        MsgBox::Error(window_, e.message());
        return 0;
    }
    if (progid.isEmpty())
        return 0;
    QString name;
    QStringList notes;
    if (!AskNewDocumentProperties(*ws_.windows()->nd_props, name, notes))
        return 0;
    // The notes are stored as one text, one line per entry.
    return CreateFromClass(progid, name, notes.join(u'\n'), folder_id, 0);
}

void xNewDocCommands::LoadQuickDocuments()
{
    QMenu *f_docs = actions_.f_docs;
    QMenu *New1 = actions_.New1;
    // The menus are rebuilt from scratch. f_docs is emptied, and New1 loses every action after its
    // kFixedNewItems fixed ones; a New1 with 5 actions loses items 3 and 4. deleteLater defers the
    // deletion, so a triggering item is not destroyed while its own signal runs.
    f_docs->clear();
    const QList<QAction *> items = New1->actions();
    for (qsizetype i = kFixedNewItems; i < items.size(); ++i) {
        New1->removeAction(items[i]);
        items[i]->deleteLater();
    }
    // While no database is open, New1 keeps only its fixed items.
    if (!ws_.db().IsOpen())
        return;
    QList<xQuickDoc> rows;
    try {
        rows = LoadQuickDocumentRows(ws_.db());
    } catch (const xError &e) {
        MsgBox::Error(window_, e.message());
        return;
    }
    for (const xQuickDoc &doc : rows) {
        const QIcon icon = QuickDocumentIcon(doc);
        // The caption is shown as it is: an "&" in it is no mnemonic.
        QString text = doc.name;
        // Each ampersand is doubled, so "A&B" is shown as "A&&B".
        text.replace(u'&', u"&&"_s);
        for (QMenu *menu : {f_docs, New1}) {
            QAction *item = menu->addAction(icon, text);
            // The unescaped name goes into the item data and the signal, so receivers see the
            // caption as stored in fastdocs.
            item->setData(doc.name);
            item->setIconVisibleInMenu(true);
            // Both items made for a row emit QuickDocumentTriggered with the same name.
            connect(item, &QAction::triggered, this,
                    [this, name = doc.name] { emit QuickDocumentTriggered(name); });
        }
    }
}

bool xNewDocCommands::Options1Click(bool show_preview)
{
    if (!ws_.windows())
        return false;
    Toptions *dialog = ws_.windows()->options.get();
    // The dialog is given the database and the document-types window before it is prepared.
    dialog->SetContext(&ws_.db(), ws_.windows()->doc_typs.get());
    // Quick-document changes take effect at once, whichever button closes the dialog.
    const QMetaObject::Connection changed =
        connect(dialog, &Toptions::QuickDocumentsChanged, this, &xNewDocCommands::LoadQuickDocuments);
    // The dialog starts from the stored settings, the current compression flag and the preview
    // switch.
    dialog->Prepare(xOptionValues::Read(ws_.settings(), ws_.use_compression(), show_preview));
    const int result = MsgBox::Exec(dialog);
    // The connection lasts only while the dialog is open, so later signals from the shared dialog
    // do not rebuild the menus.
    disconnect(changed);
    if (result != QDialog::Accepted)
        return false;
    const xOptionValues values = dialog->Values();
    // On OK the settings are written, then the compression flag and the connection timeout are
    // taken over.
    values.Write(ws_.settings());
    ws_.SetUseCompression(values.use_compression);
    // The next server connection of this run waits as long as asked.
    SetConnectTimeout(values.conn_timeout);
    return true;
}
