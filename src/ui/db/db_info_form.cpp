// Window Tdb_info: shows the figures of xDbInfo; Esc or "Close" closes it.
#include "ui/db/db_info_form.h"

#include "core/shell/lang.h"
#include "core/shell/units.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds four rows, each a caption and an empty value label, with a single "Close" button
// underneath; the values are filled in by ShowValues.
Tdb_info::Tdb_info(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"db_info"_s);
    setWindowTitle(u"Database Information"_s);
    setModal(true);

    auto *grid = new QGridLayout;
    // The value labels can be selected with the mouse and wrap their text, so a long location
    // makes the row taller instead of widening the dialog.
    auto add_row = [&](int row, const QString &name, const QString &caption, const QString &value_name) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(name);
        auto *value = new QLabel(this);
        value->setObjectName(value_name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1);
        return value;
    };
    location_ = add_row(0, u"Label1"_s, u"Database location:"_s, u"db_location"_s);
    size_ = add_row(1, u"Label2"_s, u"Database size:"_s, u"db_size"_s);
    documents_ = add_row(2, u"Label3"_s, u"Total Documents:"_s, u"total_docs"_s);
    folders_ = add_row(3, u"Label4"_s, u"Total Folders:"_s, u"total_folders"_s);
    // Only the value column stretches, so the captions keep their natural width.
    grid->setColumnStretch(1, 1);

    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"Button1"_s);
    close->setDefault(true);
    // "Close" accepts the dialog; Esc rejects it through QDialog, and both simply close it.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    QDialogButtonBox *buttons = DialogButtonRow(this, {{close, QDialogButtonBox::AcceptRole}});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // This sets a starting width of 420 and the height the empty rows need. ShowValues resizes
    // again once the texts are known.
    resize(420, sizeHint().height());

    ApplyLanguage(this);
}

// Keeps a copy of the figures, so showEvent can show them again after the language is reapplied.
void Tdb_info::SetInfo(const xDbInfo &info)
{
    info_ = info;
    ShowValues();
}

void Tdb_info::ShowValues()
{
    location_->setText(info_.location);
    // Readable units first, the exact figure beside them.
    const QString bytes = DatabaseSizeText(info_, LangString(1008));
    // A negative size gets only the text from DatabaseSizeText. Any other size shows
    // ReadableSize's text first, then that text in parentheses, as "X (Y)".
    size_->setText(info_.size < 0 ? bytes : ReadableSize(info_.size) + u" ("_s + bytes + u')');
    documents_->setText(QString::number(info_.documents));
    folders_->setText(QString::number(info_.folders));
    // As tall as the wrapped location needs at the dialog's width, once the labels have taken their new
    // texts: the whole location shows.
    QTimer::singleShot(0, this, [this] {
        // The width never drops below 420. The height is the larger of the height the layout needs
        // for that width and its minimum height, so three wrapped lines of location get three
        // lines of room.
        const int w = std::max(width(), 420);
        resize(w, std::max(layout()->totalHeightForWidth(w), layout()->totalMinimumSize().height()));
    });
}

void Tdb_info::showEvent(QShowEvent *event)
{
    // The language is applied first and the values are filled in afterwards, so the texts set by
    // ShowValues are the ones that stay on screen.
    ApplyLanguage(this);
    ShowValues();
    QDialog::showEvent(event);
}
