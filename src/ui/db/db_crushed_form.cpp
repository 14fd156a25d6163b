// Window Tdb_crushed: the message of the failed opening and four ways on.
#include "ui/db/db_crushed_form.h"

#include "ui/shell/apply_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds the dialog with a warning icon and heading on top, the read-only message on the left and
// a column of choices on the right. The conversion choice starts hidden and is shown only by
// OfferConversion.
Tdb_crushed::Tdb_crushed(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"db_crushed"_s);
    setWindowTitle(u"Exception"_s);
    setModal(true);

    auto *icon = new QLabel(this);
    icon->setObjectName(u"Image1"_s);
    // The pixmap is made at the widget's device pixel ratio, so the 32 by 32 icon stays sharp on
    // high-density screens.
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(QSize(32, 32), devicePixelRatioF()));
    auto *text = new QLabel(u"The document database can't be opened"_s, this);
    text->setObjectName(u"Label1"_s);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(u"Memo1"_s);
    // Read-only, so the error text can be selected and copied but not changed.
    memo_->setReadOnly(true);

    // Each button is parented to the dialog, which owns and deletes it; the caption is set here
    // and the name identifies the widget.
    auto make_button = [&](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    auto *open = make_button(u"Button1"_s, u"Open existing database"_s);
    auto *create = make_button(u"Button2"_s, u"Create new database"_s);
    auto *restore = make_button(u"Button3"_s, u"Restore database from a backup"_s);
    auto *close = make_button(u"Button4"_s, u"Close"_s);
    convert_button_ =
        make_button(u"Button5"_s, u"Convert this database of the Windows program into a new database here"_s);
    convert_button_->hide();
    // The dialog closes only when a command is set and returns true. A false result leaves the
    // dialog open, so another way can still be chosen.
    connect(convert_button_, &QPushButton::clicked, this, [this] {
        if (on_convert_ && on_convert_())
            accept();
    });
    // This closes with Accepted even when no command was set, so the caller cannot tell from
    // exec() alone which of these buttons was used.
    connect(open, &QPushButton::clicked, this, [this] {
        if (on_open_existing)
            on_open_existing();
        accept();
    });
    connect(create, &QPushButton::clicked, this, [this] {
        if (on_create_new)
            on_create_new();
        accept();
    });
    // This behaves like the conversion choice: a missing command or a false result keeps the
    // dialog open.
    connect(restore, &QPushButton::clicked, this, [this] {
        if (on_restore && on_restore())
            accept();
    });
    // "Close" is the only button that makes exec() return Rejected.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QVBoxLayout;
    // The conversion button goes first, so when it is shown it heads the column.
    for (QPushButton *b : {convert_button_, open, create, restore, close})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *body = new QHBoxLayout;
    body->addWidget(memo_, 1);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body);
    resize(560, 240);

    ApplyLanguage(this);
}

// A non-empty convert shows the button and makes it the default, so Enter runs the conversion. An
// empty one hides the button again.
void Tdb_crushed::OfferConversion(std::function<bool()> convert)
{
    on_convert_ = std::move(convert);
    convert_button_->setVisible(bool(on_convert_));
    if (on_convert_)
        convert_button_->setDefault(true);
}

// Replaces the whole text of the memo; it can be called before or after the dialog is shown.
void Tdb_crushed::SetMessage(const QString &message)
{
    memo_->setPlainText(message);
}
