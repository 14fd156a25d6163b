// Window Timp_progr: "Import Progress", made for each import: the current file with its icon, the share
// done, and "Cancel", which pauses the import while it asks whether to stop.
#include "ui/import/imp_progr_form.h"

#include "core/import/import_walk.h"
#include "core/shell/lang.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The icon theme's small icon of a file's type, looked up once per type.
QPixmap SmallFileIcon(const QString &path, const QStyle *style)
{
    static const QMimeDatabase mime_db;
    static QHash<QString, QPixmap> cache;
    const QMimeType type = mime_db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QString key = type.name();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = style->standardIcon(QStyle::SP_FileIcon);
    const QPixmap pixmap = icon.pixmap(16, 16);
    cache.insert(key, pixmap);
    return pixmap;
}

} // namespace

Timp_progr::Timp_progr(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"imp_progr"_s);
    setWindowTitle(u"Import Progress"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);

    Label2 = new QLabel(u"Importing:"_s, this);
    Label2->setObjectName(u"Label2"_s);
    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->setFixedSize(16, 16);
    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    Label1->setWordWrap(true);
    QFont small = Label1->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    Label1->setFont(small);
    Label1->setMinimumHeight(2 * QFontMetrics(small).lineSpacing());
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Button1 = new QPushButton(u"Cancel"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &Timp_progr::Button1Click);

    auto *file_row = new QHBoxLayout;
    file_row->addWidget(Image1, 0, Qt::AlignTop);
    file_row->addWidget(Label1, 1);
    QDialogButtonBox *buttons = DialogButtonRow(this, {{Button1, QDialogButtonBox::RejectRole}});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addLayout(file_row);
    layout->addWidget(ProgressBar1);
    layout->addWidget(buttons);
    setFixedWidth(420);

    ApplyLanguage(this);
}

void Timp_progr::showEvent(QShowEvent *event)
{
    xLangDialog::showEvent(event);
    ProgressBar1->setVisible(wizard_mode);
}

void Timp_progr::ShowFile(const QString &path, int done)
{
    Label1->setText(path);
    Image1->setPixmap(SmallFileIcon(path, style()));
    // Painted by the event loop: the import itself runs on another thread.
    update();
    emit FileShown(path, done);
}

void Timp_progr::SetProgress(int done, int found)
{
    if (found > 0)
        ProgressBar1->setValue(done * 100 / found);
}

void Timp_progr::Button1Click()
{
    if (ended_ || asking_ || stopping_)
        return;
    asking_ = true;
    if (control)
        control->Pause();
    const auto answer = MsgBox::Question(this, LangString(1053), LangString(1052));
    asking_ = false;
    if (finished_) {
        // The import came to its end while the question was open: nothing is left to stop.
        ended_ = true;
        accept();
        return;
    }
    if (answer == QMessageBox::Yes) {
        if (!control) {
            ended_ = true;
            QDialog::reject();
            return;
        }
        // The file in flight is finished first; the dialog closes with Cancel once the import has ended.
        control->RequestStop();
        stopping_ = true;
        Button1->setEnabled(false);
    } else if (control) {
        control->Resume();
    }
}

void Timp_progr::reject()
{
    Button1Click();
}

void Timp_progr::ImportEnded()
{
    if (ended_)
        return;
    if (asking_) {
        finished_ = true;
        return;
    }
    ended_ = true;
    if (stopping_)
        QDialog::reject();
    else
        accept();
}
