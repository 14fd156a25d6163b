// Window Tsearch_form: "Search" (created once at start-up and reused; its choices stay for the run).
// "Ok" hands the options to the results panel, which runs the search; "Select..." chooses the folder.
#pragma once

#include "core/search/search.h"
#include "ui/shell/lang_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Tdts_form;
class xDocDatabase;
class xRegValues;
class xSearchResultsPane;

class Tsearch_form : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tsearch_form(QWidget *parent = nullptr);

    // What the dialog works with: the database (for "Select..."), the folder chooser, the results panel
    // that runs the search, and the settings: the order of the chooser's folders ("sort_folders", read
    // when it opens) and the languages of text recognition ("ocr_langs"; without them the defaults).
    void SetContext(xDocDatabase *db, Tdts_form *chooser, xSearchResultsPane *pane,
                    const xRegValues *settings = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr; // "Ok"
    QPushButton *Button2 = nullptr; // "Cancel"
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QPushButton *Button3 = nullptr; // "Select..."
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QCheckBox *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr;
    QCheckBox *CheckBox8 = nullptr; // "Search in images (recognised text)"
    QCheckBox *CheckBox9 = nullptr; // "Search in presentations"

    // The folder chosen with "Select..." (0: none, or the last choice was cancelled) and whether its
    // subfolders are included.
    int chosen_folder = 0;
    bool include_subfolders = true;

    // The options as the controls set them.
    xSearchOptions Options() const;

    void Button1Click();
    void Button3Click();
    // Another database was opened: a folder chosen in the previous one means nothing there, so the
    // dialog goes back to "All folders" with no folder chosen.
    void ForgetFolder();

signals:
    // F1.
    void HelpRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    xDocDatabase *db_ = nullptr;
    Tdts_form *chooser_ = nullptr;
    xSearchResultsPane *pane_ = nullptr;
    const xRegValues *settings_ = nullptr;
};
