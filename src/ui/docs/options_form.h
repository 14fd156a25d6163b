// Window Toptions: "Options" (created once at start-up and reused): data compression, the image editor,
// text recognition, the server connection timeout, and the quick documents, which are changed in the
// database at once whichever button closes the dialog.
#pragma once

#include "ui/shell/lang_dialog.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Tdoc_typs;
class xDocDatabase;
class xRegValues;

// The settings the dialog shows and sets.
struct xOptionValues
{
    bool use_compression = false;
    bool show_preview = true; // kept by a hidden control
    int preview_size = 0;     // kept by a hidden control: 0 Actual, 1 Fit Height, 2 Fit Width
    bool img_sys_editor = true;
    QString img_editor;
    int conn_timeout = 10;
    bool ocr_images = true;
    QString ocr_langs; // Tesseract's names joined with "+"

    // The stored values, with the window's compression and preview flags.
    static xOptionValues Read(const xRegValues &settings, bool use_compression, bool show_preview);
    void Write(xRegValues &settings) const;
};

class Toptions : public xLangDialog
{
    Q_OBJECT
public:
    explicit Toptions(QWidget *parent = nullptr);

    // Where the quick documents are kept and the class chooser of "Add...".
    void SetContext(xDocDatabase *db, Tdoc_typs *chooser);
    // What each showing starts with: the values in the controls and the quick documents listed.
    void Prepare(const xOptionValues &values);
    // The values the controls hold.
    xOptionValues Values() const;

    // Lists the quick documents of the database again (LoadQuickDocuments' part in this dialog).
    void LoadQuickDocuments();

    // Quick-document commands (Insert, F2 and the buttons).
    void AddClick();
    void RenameClick();
    void DeleteClick();

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;   // "General"
    QWidget *TabSheet2 = nullptr;   // "QuickDocuments"
    QCheckBox *CheckBox1 = nullptr; // "Use data compression"
    QGroupBox *GroupBox1 = nullptr; // "Image Editor"
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QLineEdit *Edit1 = nullptr;       // the editor's path
    QPushButton *Button3 = nullptr;   // browse
    QCheckBox *CheckBox2 = nullptr;   // "Show document preview" (hidden)
    QGroupBox *RadioGroup1 = nullptr; // "Preview size" (hidden)
    QRadioButton *RadioButton3 = nullptr, *RadioButton4 = nullptr, *RadioButton5 = nullptr;
    QGroupBox *GroupBox2 = nullptr; // "Text Recognition"
    QCheckBox *CheckBox3 = nullptr; // "Recognise text in images"
    QListWidget *OcrLangs = nullptr;
    QGroupBox *GroupBox3 = nullptr; // "Database Server"
    QSpinBox *SpinEdit1 = nullptr;  // connection timeout in seconds
    QTreeWidget *q_list = nullptr;
    QPushButton *Button4 = nullptr, *Button5 = nullptr, *Button6 = nullptr; // Add..., Rename, Delete
    QPushButton *Button1 = nullptr, *Button2 = nullptr;                     // Ok, Cancel

signals:
    // fastdocs changed: the menus are built again.
    void QuickDocumentsChanged();

private:
    void BuildGeneralPage();
    void BuildQuickDocumentsPage();
    void EditorChoiceChanged();
    void BrowseClick();
    void QuickDocumentRenamed(QTreeWidgetItem *item, int column);
    void SetOcrLanguages(const QString &languages);
    QString OcrLanguages() const;
    void Changed();

    xDocDatabase *db_ = nullptr;
    Tdoc_typs *chooser_ = nullptr;
    bool loading_ = false;
};
