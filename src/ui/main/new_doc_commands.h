// The main window's new documents and options: "&Document..." through the "New document" dialog, the
// quick documents in "&New" and the toolbar's "Document" drop-down (built from fastdocs on every opening
// and change), and "&Options...". The window lists the folder and selects the documents these return.
#pragma once

#include <QObject>
#include <QString>

class QWidget;
class xDocListPane;
class xMainActions;
class xWorkspace;

class xNewDocCommands : public QObject
{
    Q_OBJECT
public:
    xNewDocCommands(xWorkspace &workspace, xMainActions &actions, xDocListPane &list, QWidget *window);

    // The New document dialog, then an empty document of the chosen class in the folder. Returns its
    // identifier; 0 when nothing was stored (no folder: text 1011; Cancel; an error, which is shown).
    int CreateExecute(int folder_id);
    // A quick-document item: the fastdocs row captioned caption, the New Document Properties dialog, then
    // an empty document of the row's class in the folder. Returns its identifier or 0 (no folder: 1001).
    int QuickDocumentClick(const QString &caption, int folder_id);

    // Builds the quick-document items of f_docs and of New1 (after its three fixed items) from fastdocs,
    // each with its icon; none while no database is open.
    void LoadQuickDocuments();

    // The Options dialog; with OK its values are written to the settings and the compression flag, and
    // true is returned (the window then applies the preview and what else follows the settings).
    bool Options1Click(bool show_preview);

signals:
    // A quick-document item was clicked (its caption).
    void QuickDocumentTriggered(const QString &caption);

private:
    int CreateFromClass(const QString &progid, const QString &name, const QString &notes, int folder_id,
                        int printable);

    xWorkspace &ws_;
    xMainActions &actions_;
    xDocListPane &list_;
    QWidget *window_;
};
