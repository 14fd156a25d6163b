// Window Tbup_rest ("Restore Database from Backup"): the location with its folder browser, the list of
// the backups found there and "Restore"/"Cancel".
#include "ui/backup/bup_rest_form.h"

#include "core/backup/backup_names.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The user's long time format without its time zone: the time in a backup's name is a plain local time.
QString LongTimeText(const QLocale &locale, const QTime &time)
{
    // Matches a whole-word run of "t" with the spaces around it. For example, "h:mm:ss AP t"
    // becomes "h:mm:ss AP " and then, after trimming, "h:mm:ss AP". The expression is static, so
    // it is built once.
    static const QRegularExpression zone(u"\\s*\\bt+\\b\\s*"_s);
    QString format = locale.timeFormat(QLocale::LongFormat);
    // A single space rather than nothing keeps two fields apart when the zone stood between them.
    format.replace(zone, u" "_s);
    return locale.toString(time, format.trimmed());
}

} // namespace

Tbup_rest::Tbup_rest(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"bup_rest"_s);
    setWindowTitle(u"Restore Database from Backup"_s);
    // Only these hints are set, so the title bar keeps just its title, system menu and close
    // button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(u"Backup Location:"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    Label1->setBuddy(Edit1);
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

    Label2 = new QLabel(u"Available backups:"_s, this);
    Label2->setObjectName(u"Label2"_s);
    // The table starts with no rows and has two columns, date and time. ListBackups adds the rows.
    ListView1 = new QTableWidget(0, 2, this);
    ListView1->setObjectName(u"ListView1"_s);
    Label2->setBuddy(ListView1);
    ListView1->setHorizontalHeaderLabels({u"Backup Date"_s, u"BackupTime"_s});
    ListView1->setColumnWidth(0, 100);
    ListView1->setColumnWidth(1, 109);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->verticalHeader()->hide();
    ListView1->setShowGrid(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Read-only cells, whole-row selection and single selection mean selectedRanges holds at most
    // one range, whose top row is the chosen row.
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setWordWrap(false);

    Button1 = new QPushButton(u"Restore"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    // "Restore" stays off until ListView1SelectItem sees a selected row.
    Button1->setEnabled(false);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);

    connect(BitBtn1, &QToolButton::clicked, this, &Tbup_rest::BitBtn1Click);
    // Finishing an edit stores the typed folder but does not relist it. Only browsing or showing
    // the window rebuilds the list.
    connect(Edit1, &QLineEdit::editingFinished, this, &Tbup_rest::Edit1Exit);
    connect(ListView1, &QTableWidget::itemSelectionChanged, this, &Tbup_rest::ListView1SelectItem);
    connect(ListView1, &QTableWidget::cellDoubleClicked, this, &Tbup_rest::ListView1DblClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *location = new QHBoxLayout;
    location->addWidget(Edit1, 1);
    location->addWidget(BitBtn1);
    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(location);
    layout->addWidget(Label2);
    layout->addWidget(ListView1, 1);
    layout->addWidget(buttons);
    resize(260, 300);

    ApplyLanguage(this);
}

QString Tbup_rest::ChosenPath() const
{
    // The folder and name are joined with QDir, so a folder "/data/bak" and a name "b1" give
    // "/data/bak/b1". With no backup chosen, the result is empty.
    return chosen_backup.isEmpty() ? QString() : QDir(Edit1->text()).filePath(chosen_backup);
}

void Tbup_rest::showEvent(QShowEvent *event)
{
    xLangDialog::showEvent(event);
    FormActivate();
}

void Tbup_rest::FormActivate()
{
    Edit1->setText(reg_vals_ ? reg_vals_->AsString(u"backup_path"_s) : QString());
    // ListBackups writes the location back, here with the value just read.
    ListBackups();
}

void Tbup_rest::BitBtn1Click()
{
    const QString folder = MsgBox::ExistingDirectory(this, LangString(1033), Edit1->text());
    // A cancelled browse keeps both the folder and the list.
    if (folder.isEmpty())
        return;
    Edit1->setText(folder);
    ListBackups();
}

void Tbup_rest::WriteLocation()
{
    // Without settings the location is not stored anywhere.
    if (reg_vals_)
        reg_vals_->Set(u"backup_path"_s, Edit1->text());
}

void Tbup_rest::Edit1Exit()
{
    WriteLocation();
}

void Tbup_rest::ListBackups()
{
    // The names and the choice are cleared together with the rows, so that backup_names stays
    // parallel to the table.
    backup_names.clear();
    chosen_backup.clear();
    ListView1->clearSelection();
    ListView1->setRowCount(0);
    // The folder being listed becomes "backup_path" even when no backup is found in it.
    WriteLocation();

    // A default-constructed QLocale is the application's default locale, which formats both the
    // date and the time.
    const QLocale locale;
    for (const xBackupEntry &entry : ListBackupFiles(Edit1->text())) {
        const int row = ListView1->rowCount();
        ListView1->insertRow(row);
        // Appending in row order keeps row n matched to backup_names[n], which ListView1SelectItem
        // relies on.
        backup_names.append(entry.file_name);
        // A name whose digits are no date and time is listed by its file name, so it can still be chosen.
        const QString date =
            entry.when.isValid() ? locale.toString(entry.when.date(), QLocale::ShortFormat) : entry.file_name;
        // Without a readable date and time the time cell stays empty, and the date cell holds the
        // file name.
        const QString time = entry.when.isValid() ? LongTimeText(locale, entry.when.time()) : QString();
        for (int column = 0; column < 2; ++column) {
            auto *item = new QTableWidgetItem(column == 0 ? date : time);
            // Both cells of a row carry the file name as their tooltip.
            item->setToolTip(entry.file_name);
            ListView1->setItem(row, column, item);
        }
    }
    // The rebuilt table has no selection, so this call turns "Restore" off.
    ListView1SelectItem();
}

void Tbup_rest::ListView1SelectItem()
{
    const QList<QTableWidgetSelectionRange> ranges = ListView1->selectedRanges();
    // When nothing is selected, the row is -1.
    const int row = ranges.isEmpty() ? -1 : ranges.first().topRow();
    // The bounds check guards against a row that has no matching name.
    if (row >= 0 && row < backup_names.size())
        chosen_backup = backup_names.at(row);
    Button1->setEnabled(row >= 0);
}

void Tbup_rest::ListView1DblClick()
{
    // Closing with OK only when a row is selected matches the rule that governs the "Restore"
    // button.
    if (!ListView1->selectedRanges().isEmpty())
        accept();
}
