// Model behind the document list: one row per listed document, five columns (name, type, size, dates).
// Rows are held in a vector and replaced as a whole, so a folder of many thousand documents lists fast.
#include "ui/doc_list_model.h"

#include "app/lang.h"

#include <QLocale>

using namespace Qt::StringLiterals;

DocListModel::DocListModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The list starts sorted by name; the sort column's caption carries "+ ".
    captions_[ColName] = u"+ Name"_s;
    captions_[ColType] = u"Type"_s;
    captions_[ColSize] = u"Size"_s;
    captions_[ColCreated] = u"Created"_s;
    captions_[ColModified] = u"Modified"_s;
}

int DocListModel::rowCount(const QModelIndex &parent) const
{
    // Only the root has rows; any valid parent has none, so views never treat a row as a tree
    // node.
    return parent.isValid() ? 0 : int(entries_.size());
}

int DocListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString DocListModel::SizeText(qint64 size)
{
    // A size of zero shows language string 1008 instead of a digit; any other size is the plain
    // number, e.g. 2048 shows as "2048".
    return size == 0 ? LangString(1008) : QString::number(size);
}

QString DocListModel::DateText(const QDateTime &when)
{
    // An invalid date gives an empty cell rather than text made from an invalid value.
    if (!when.isValid())
        return {};
    // QLocale() is the current default locale, read on each call, so a locale change shows at the
    // next repaint.
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(when.time(), QLocale::LongFormat);
}

QVariant DocListModel::data(const QModelIndex &index, int role) const
{
    // A row beyond the vector gives an empty value instead of reading past its end.
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const DocListEntry &e = entries_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case ColName:
            return e.name;
        case ColType:
            return e.type;
        case ColSize:
            return SizeText(e.size);
        case ColCreated:
            return DateText(e.created);
        case ColModified:
            return DateText(e.modified);
        }
        break;
    case Qt::DecorationRole:
        // Only the name column carries an icon; which of the two it shows follows
        // SetUseLargeIcons.
        if (index.column() == ColName)
            return large_icons_ ? e.large_icon : e.small_icon;
        break;
    // These two roles answer for any column, so a view can take the large icon or the id from
    // whichever cell it holds.
    case LargeIconRole:
        return e.large_icon;
    case DocIdRole:
        return e.doc_id;
    }
    return {};
}

QVariant DocListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return captions_[section];
    return {};
}

bool DocListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // The caption is kept as text, and only this one section of the header is told to repaint.
    captions_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void DocListModel::SetEntries(QVector<DocListEntry> entries)
{
    // Replacing the whole vector inside one reset costs one pair of signals for any number of
    // rows.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void DocListModel::SetUseLargeIcons(bool on)
{
    // A repeated call with the same mode sends no signal.
    if (large_icons_ == on)
        return;
    large_icons_ = on;
    // On an empty list the range would start at row 0 and end at row -1, so the signal is skipped;
    // otherwise it covers the name cell of every row, decoration role only.
    if (!entries_.isEmpty())
        emit dataChanged(index(0, ColName), index(int(entries_.size()) - 1, ColName), {Qt::DecorationRole});
}

void DocListModel::Clear()
{
    SetEntries({});
}
