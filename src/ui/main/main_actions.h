// The main window's commands: the actions of ActionList1, the menu bar, the popup menus, the toolbar and the
// status bar, each by its component name, and the enable states that follow the folder and the document.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;

class xMainActions
{
public:
    // Builds every command of the window, owned by the window. Commands whose work another part of the
    // program provides stay disabled until that part connects and enables them.
    explicit xMainActions(QMainWindow *window);

    // The commands that act on the selected documents; those that take one document (Edit, Print) only
    // when a single one is selected.
    void SetDocumentCommandsEnabled(bool on, bool single = true);
    // The commands that need a folder other than the root node (Paste is switched off with them; on, it
    // follows SetPasteEnabled).
    void SetFolderCommandsEnabled(bool on);
    void SetPasteEnabled(bool on);
    // The commands that need an open database (any folder or none).
    void SetDatabaseCommandsEnabled(bool on);
    // Check marks of the four list views in the View menu and the views popup.
    void CheckViewStyle(int style);
    // Toolbar captions (texts 1018-1028, 1041) or icons only.
    void ApplyButtonCaptions(bool on);
    // While an edit runs the toolbar and the menus are locked.
    void SetLocked(bool locked);
    // Text of the status bar's panel.
    void SetStatusText(const QString &text);
    // A database open read-only: every command that would write is disabled, and stays disabled whatever
    // the selection enables, until the next database is opened writable.
    void SetReadOnly(bool on);
    bool ReadOnly() const { return read_only_; }

    // Actions (ActionList1).
    QAction *Export = nullptr, *Import = nullptr, *Paste = nullptr, *Create = nullptr, *Edit = nullptr,
            *Copy = nullptr, *Properties = nullptr, *Scan = nullptr;

    // Menu bar.
    QMenu *New1 = nullptr;
    QAction *Folder1 = nullptr, *Document1 = nullptr, *Importdocument1 = nullptr, *ImportWizard1 = nullptr,
            *Exportdocument1 = nullptr, *prp = nullptr, *Edit2 = nullptr, *Print1 = nullptr,
            *Printersetup1 = nullptr, *Scan1 = nullptr, *SelectSource1 = nullptr, *ScanToPdf1 = nullptr,
            *Exit1 = nullptr;
    QAction *Copydocument1 = nullptr, *Copyreference1 = nullptr, *Pastedocument1 = nullptr,
            *Delete2 = nullptr, *Search1 = nullptr, *Options1 = nullptr;
    QAction *Language1 = nullptr, *ButtonCaptions1 = nullptr, *LargeIcons2 = nullptr, *SmallIcons2 = nullptr,
            *List2 = nullptr, *Details2 = nullptr, *DocumentPreview1 = nullptr;
    QAction *Backup1 = nullptr, *Restore1 = nullptr, *CreateNew1 = nullptr, *Location1 = nullptr,
            *Pack1 = nullptr, *ConfigurationWizard1 = nullptr, *Information1 = nullptr;
    QAction *Content1 = nullptr, *Index1 = nullptr, *SendEmail1 = nullptr, *About1 = nullptr;
    QAction *HelpKey = nullptr; // F1 anywhere in the window

    // Popup menus.
    QMenu *fold_menu = nullptr, *PopupMenu1 = nullptr, *PopupMenu2 = nullptr, *f_docs = nullptr;
    QAction *New2 = nullptr, *Delete1 = nullptr, *SortbyName1 = nullptr, *SetPassword1 = nullptr,
            *ChangePassword1 = nullptr;
    QAction *LargeIcons1 = nullptr, *SmallIcons1 = nullptr, *List1 = nullptr, *Details1 = nullptr;
    QAction *NewDocument2 = nullptr, *PasteDocument2 = nullptr, *Import2 = nullptr, *EditDocument1 = nullptr,
            *copyref = nullptr, *Copy2 = nullptr, *dl = nullptr, *Export2 = nullptr, *Properties2 = nullptr,
            *ShowInFolder1 = nullptr;

    // Toolbar and status bar.
    QToolBar *ToolBar1 = nullptr;
    QToolButton *NewFolder = nullptr, *SpeedButton2 = nullptr, *SpeedButton9 = nullptr,
                *SpeedButton6 = nullptr, *SpeedButton7 = nullptr, *Delbtn = nullptr, *SpeedButton4 = nullptr,
                *SpeedButton5 = nullptr, *SpeedButton1 = nullptr, *SpeedButton8 = nullptr,
                *SpeedButton3 = nullptr, *SpeedListButton1 = nullptr;
    // The menu the toolbar's arrow opens: the buttons that do not fit.
    QMenu *ToolBar1Overflow = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;

private:
    void BuildActions();
    void BuildMenus();
    void BuildPopupMenus();
    void BuildToolBar();
    void SetMenuIcons();
    void FitButtonWidths();

    QList<QAction *> WritingActions() const;
    void KeepReadOnly();

    QMainWindow *window_;
    bool read_only_ = false;
    bool connected_ = false;
    QHash<QAction *, bool> saved_enabled_;
};
