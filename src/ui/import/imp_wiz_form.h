// Window Timp_wiz: "Import Documents" (created once at start-up and reused), the four steps of the import
// wizard: document types, source folders, the found documents (some can be dropped), the destination.
#pragma once

#include "core/import/import_scan.h"
#include "ui/shell/lang_dialog.h"

#include <QStringList>

class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Twait_f;
class xDocDatabase;

class Timp_wiz : public xLangDialog
{
    Q_OBJECT
public:
    explicit Timp_wiz(QWidget *parent = nullptr);

    // What the next run reads: the database (document types, folders), the folder order of step 4, and
    // the busy window shown while the folders are scanned. Call before each exec.
    void Prepare(xDocDatabase *db, bool sort_folders, Twait_f *wait_f);

    // Image indexes of the found-documents tree (ImageList1).
    enum : int
    {
        kRootImage = 0,
        kClosedFolderImage = 1,
        kOpenFolderImage = 2,
        kDocumentImage = 3,
    };
    // Item data of TreeView1: the node's xImportNode and its image index.
    static constexpr int NodeRole = Qt::UserRole;
    static constexpr int ImageRole = Qt::UserRole + 1;

    QFrame *Bevel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr; // step title
    QStackedWidget *wiz_pc = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr;
    QLabel *Label3 = nullptr;
    QListWidget *CheckListBox1 = nullptr; // document types
    QLabel *Label4 = nullptr;
    QTreeWidget *ListView1 = nullptr; // source folders
    QPushButton *add_but = nullptr;
    QPushButton *del_but = nullptr;
    QLabel *Label5 = nullptr;
    QTreeWidget *TreeView1 = nullptr; // found documents
    QPushButton *del_but2 = nullptr;
    QLabel *Label1 = nullptr; // "%u document(s) found"
    QLabel *Label6 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // "Place in root"
    QRadioButton *RadioButton2 = nullptr; // "Place in selected folder"
    QTreeWidget *TreeView2 = nullptr;     // database folders
    QPushButton *prev_but = nullptr;
    QPushButton *next_but = nullptr;
    QPushButton *cancel_but = nullptr;

    // Results, read after "Finish".
    QStringList ext_list; // extensions of the checked types, taken when step 1 is left
    int dest_id = 0;      // destination folder; 0 the top level
    int done_count = 0;

    int found_count() const { return tree_.found_count; }
    const xImportTree &Tree() const { return tree_; }
    // Hands the found-documents tree to the import and empties TreeView1.
    xImportTree TakeTree();
    // The step shown, 1 to 4.
    int Step() const;

    // Handlers, named after their controls.
    void CheckListBox1ClickCheck();
    void add_butClick();
    void del_butClick();
    void TabSheet2Show();
    void next_butClick();
    void prev_butClick();
    void del_but2Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void cancel_butClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ShowStep(int step);
    void ScanSourceFolders();
    void FillFoundTree();
    void UpdateCountLabel();
    void SetNodeImage(QTreeWidgetItem *item, int image);
    void TreeView1Collapsed(QTreeWidgetItem *item);
    void TreeView1Expanded(QTreeWidgetItem *item);

    xImportTree tree_;
    xDocDatabase *db_ = nullptr;
    bool sort_folders_ = false;
    Twait_f *wait_f_ = nullptr;
};
