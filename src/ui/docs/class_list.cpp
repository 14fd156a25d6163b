// The class list of the "New document" and "Document Type" dialogs: discovery, icons from the theme with
// the built-in ones as fallback.
#include "ui/docs/class_list.h"

#include "core/store/class_discovery.h"
#include "core/store/doc_create.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

xClassList::xClassList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(u"ListBox1"_s);
    // Items are drawn at the small side; each item's QIcon also holds the large image for views
    // that ask for a bigger size.
    setIconSize(QSize(kSmallIconSide, kSmallIconSide));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int xClassList::Fill()
{
    // The wait cursor shows while the classes are discovered and their icons decoded.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    clear();
    classes_ = FindInsertableClasses();
    // The items, classes_ and icons_ are rebuilt together in the same loop, so row r of the list,
    // classes_[r] and icons_[r] name the same class.
    icons_.clear();
    for (const xDocClass *cls : classes_) {
        const IconPair icons = ClassIcons(cls);
        icons_.append(icons);
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(DecodeIco(icons.small)));
        icon.addPixmap(QPixmap::fromImage(DecodeIco(icons.large)));
        auto *item = new QListWidgetItem(icon, cls->userTypeName, this);
        // The class's progId rides on the item under Qt::UserRole.
        item->setData(Qt::UserRole, cls->progId);
    }
    if (count() > 0)
        setCurrentRow(0);
    QApplication::restoreOverrideCursor();
    return count();
}

const xDocClass *xClassList::SelectedClass() const
{
    const int row = currentRow();
    // A current row without a selected item counts as no choice, as after the user deselects the
    // only selected item.
    if (row < 0 || row >= classes_.size() || !currentItem() || !currentItem()->isSelected())
        return nullptr;
    return classes_.at(row);
}

QString xClassList::EmptyText()
{
    return u"No installed application handles the document types that can be created here. Install an "
           u"office suite such as LibreOffice."_s;
}

void xClassList::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    // Only an empty list draws the explanation, in the disabled text colour, inset 8 pixels on
    // each side of the viewport.
    if (count() > 0)
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               EmptyText());
}

IconPair xClassList::SelectedIcons() const
{
    const int row = currentRow();
    // The row is read first but used only once SelectedClass has confirmed it is within classes_,
    // which is as long as icons_.
    return SelectedClass() ? icons_.at(row) : IconPair{};
}

QIcon QuickDocumentIcon(const xQuickDoc &doc)
{
    // The stored icon is decoded at the small side; a null image means it could not be read, and
    // the small icon of the class found by progid takes its place.
    QImage image = DecodeIco(doc.icon, kSmallIconSide);
    if (image.isNull())
        image = DecodeIco(ClassIcons(DocClassByProgId(doc.progid)).small, kSmallIconSide);
    return QIcon(QPixmap::fromImage(image));
}
