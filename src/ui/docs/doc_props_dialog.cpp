// The Properties dialog: one line per property that the document's kind has, texts selectable for copying.
#include "ui/docs/doc_props_dialog.h"

#include "core/shell/units.h"
#include "core/store/doc_properties.h"
#include "ui/docs/doc_list_model.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Shows readable units followed by the exact count in the user's locale grouping. For example,
// 2048 becomes the readable form of 2048, then "(2,048 bytes)" in an English locale.
QString SizeText(qint64 bytes)
{
    return u"%1 (%2 bytes)"_s.arg(ReadableSize(bytes), QLocale().toString(bytes));
}

} // namespace

// Runs the dialog modally on the stack. The labels and the button belong to the dialog through its
// layout, so they go when the function returns.
void ShowDocumentProperties(QWidget *owner, const xDocProperties &p)
{
    QDialog dialog(owner);
    dialog.setObjectName(u"prp_dialog"_s);
    dialog.setWindowTitle(p.name + u" Properties"_s);
    auto *form = new QFormLayout(&dialog);
    // Labels can be selected with the mouse but not edited. Plain text format keeps a value
    // containing markup characters exactly as typed.
    auto row = [&](const QString &name, const QString &caption, const QString &value) {
        auto *label = new QLabel(value);
        label->setObjectName(name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setTextFormat(Qt::PlainText);
        form->addRow(caption, label);
    };
    row(u"prp_name"_s, u"Name:"_s, p.name);
    row(u"prp_type"_s, u"Type:"_s, p.type);
    row(u"prp_file"_s, u"File name:"_s, p.file_name);
    // Only the document's kind adds rows here. A kind not named in the switch adds none and goes
    // straight to the sizes.
    switch (p.kind) {
    case DocumentKind::Image:
        row(u"prp_format"_s, u"Format:"_s, p.format.isEmpty() ? u"Unknown"_s : p.format);
        // For example, a valid 640 by 480 size gives "640 x 480 pixels". An invalid size gives
        // "Unknown".
        row(u"prp_dimensions"_s, u"Dimensions:"_s,
            p.dimensions.isValid() ? u"%1 x %2 pixels"_s.arg(p.dimensions.width()).arg(p.dimensions.height())
                                   : u"Unknown"_s);
        break;
    case DocumentKind::Pdf:
        row(u"prp_pages"_s, u"Pages:"_s, QLocale().toString(p.pages));
        break;
    case DocumentKind::Ole:
        row(u"prp_class"_s, u"Class:"_s, p.class_name);
        break;
    }
    row(u"prp_size"_s, u"Size:"_s, SizeText(p.original_size));
    row(u"prp_stored"_s, u"Stored:"_s,
        SizeText(p.stored_size) + (p.compressed ? u", compressed"_s : QString()));
    row(u"prp_created"_s, u"Created:"_s, DocListModel::DateText(p.created));
    row(u"prp_modified"_s, u"Modified:"_s, DocListModel::DateText(p.modified));
    // The caption is singular only for exactly one folder. No folders gives "Folders:" with empty
    // text. Several folders are listed one per line.
    row(u"prp_folders"_s, p.folders.size() == 1 ? u"Folder:"_s : u"Folders:"_s, p.folders.join(u'\n'));
    auto *ok = new QPushButton(u"OK"_s);
    ok->setObjectName(u"prp_ok"_s);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    form->addRow(DialogButtonRow(&dialog, {{ok, QDialogButtonBox::AcceptRole}}));
    // The result is ignored, since OK and closing both only end the dialog.
    MsgBox::Exec(&dialog);
}
