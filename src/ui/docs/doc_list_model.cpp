// Model behind the document list: one row per listed document, five columns (name, type, size, dates).
// Rows are held in a vector and replaced as a whole; icons are read for the rows the views show.
#include "ui/docs/doc_list_model.h"

#include "core/db/doc_refs_ops.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/log.h"
#include "core/shell/natural_order.h"
#include "core/store/entry_icons.h"

#include <QHash>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// More distinct icons than this are not kept decoded beyond the entries that show them.
constexpr int kMaxDecodedIcons = 4096;

struct DefaultIcons
{
    // One shared pair, used for any entry whose own icons are missing or cannot be read.
    QIcon large, small;
};

const DefaultIcons &Defaults()
{
    // The pair is decoded once, on first use, from the built-in icons for DocumentKind::Ole; as a
    // function-local static it is built lazily and only once.
    static const DefaultIcons defaults = [] {
        const IconPair &p = BuiltinDocumentIcons(DocumentKind::Ole);
        return DefaultIcons{QIcon(QPixmap::fromImage(DecodeIco(p.large))),
                            QIcon(QPixmap::fromImage(DecodeIco(p.small)))};
    }();
    return defaults;
}

} // namespace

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
    // Only the root has rows, so views never treat an entry as a tree node.
    return parent.isValid() ? 0 : int(entries_.size());
}

int DocListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString DocListModel::SizeText(qint64 size)
{
    // A size of zero shows language string 1008 instead of a digit; any other size is the plain
    // number.
    return size == 0 ? LangString(1008) : QString::number(size);
}

QString DocListModel::DateText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    // QLocale() is the current default locale, read again on each call.
    const QLocale locale;
    // The long time format with its seconds, without the time zone Qt's long format ends with: every date
    // in the list is local time.
    // Made once per locale: the list asks for two dates of every row it paints.
    static QLocale format_locale = QLocale::c();
    static QString time_format;
    // The format is rebuilt whenever the locale differs from the one it was made for; the empty
    // format at the start forces the first build.
    if (time_format.isEmpty() || format_locale != locale) {
        // This removes each run of 't' standing as a word, with the spaces before it, e.g.
        // "HH:mm:ss t" becomes "HH:mm:ss".
        static const QRegularExpression zone(u"\\s*\\bt+\\b"_s);
        format_locale = locale;
        time_format = locale.timeFormat(QLocale::LongFormat);
        time_format.remove(zone);
    }
    // The date in the short form, then the time with its seconds but without a zone.
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(when.time(), time_format);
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
        if (index.column() == ColName)
            return large_icons_ ? WithIcons(index.row()).large_icon : WithIcons(index.row()).small_icon;
        break;
    case LargeIconRole:
        // This role answers for any column and reads the icons the same way as the decoration
        // role.
        return WithIcons(index.row()).large_icon;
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
    captions_[section] = value.toString();
    // Only the one section is told to repaint.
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
    if (large_icons_ == on)
        return;
    large_icons_ = on;
    // On an empty list the range would end at row -1, so the signal is skipped; otherwise only the
    // decoration of the name column is repainted.
    if (!entries_.isEmpty())
        emit dataChanged(index(0, ColName), index(int(entries_.size()) - 1, ColName), {Qt::DecorationRole});
}

void DocListModel::Clear()
{
    SetEntries({});
}

Qt::ItemFlags DocListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the name column can be edited in place; the other cells keep the base flags.
    if (index.isValid() && index.column() == ColName)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DocListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != ColName ||
        index.row() >= entries_.size())
        return false;
    const QString name = value.toString();
    // An edit that ends with the same text is refused, so no rename is signalled for it.
    if (name == entries_.at(index.row()).name)
        return false;
    // The entry itself is left unchanged here; a new name reaches the list only through SetName.
    emit NameEdited(index.row(), name);
    return true;
}

int DocListModel::RowOf(int doc_id) const
{
    // A linear search that returns the first match, or -1 when the id is not listed.
    for (int r = 0; r < entries_.size(); ++r)
        if (entries_.at(r).doc_id == doc_id)
            return r;
    return -1;
}

void DocListModel::SetName(int row, const QString &name)
{
    // A row out of range is ignored rather than written.
    if (row < 0 || row >= entries_.size())
        return;
    entries_[row].name = name;
    // No roles are given, so views refresh every role of the name cell.
    emit dataChanged(index(row, ColName), index(row, ColName));
}

void DocListModel::SetSizeAndModified(int row, qint64 size, const QDateTime &modified)
{
    if (row < 0 || row >= entries_.size())
        return;
    entries_[row].size = size;
    entries_[row].modified = modified;
    // The whole row is signalled, since size and modified date are two of its five columns.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

QVector<DocListEntry> DocListModel::EntriesFromRows(const QVector<xDocListRow> &rows)
{
    // Only the id, texts, size and dates are copied; no icons are read here.
    QVector<DocListEntry> out;
    out.reserve(rows.size());
    for (const xDocListRow &r : rows) {
        DocListEntry e;
        e.doc_id = r.doc_id;
        e.name = r.name;
        e.type = r.type;
        e.size = r.size;
        e.created = r.created;
        e.modified = r.modified;
        out.append(std::move(e));
    }
    return out;
}

bool DocListModel::DecodeIcons(const IconPair &stored, QIcon *large, QIcon *small) const
{
    // Decoded icons are cached by their bytes, so entries with the same stored icon share one
    // decode.
    const auto icon = [this](const QByteArray &bytes, int side) {
        auto it = decoded_.constFind(bytes);
        if (it != decoded_.cend())
            return *it;
        // Empty bytes give a null icon without an attempt to decode.
        const QImage img = bytes.isEmpty() ? QImage() : DecodeIco(bytes, side);
        const QIcon i = img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
        // When the cache reaches 4096 distinct icons it is emptied as a whole; entries keep their
        // own QIcon copies, so only later lookups decode again.
        if (decoded_.size() >= kMaxDecodedIcons)
            decoded_.clear();
        // Null results are cached too, so an icon that cannot be read is not decoded again.
        decoded_.insert(bytes, i);
        return i;
    };
    *large = icon(stored.large, kLargeIconSide);
    *small = icon(stored.small, kSmallIconSide);
    // Success only when both sizes decoded; true tells the caller the entry shows its own icons.
    if (!large->isNull() && !small->isNull())
        return true;
    // Both or neither: the two views never mix an entry's own icon with a default one.
    *large = Defaults().large;
    *small = Defaults().small;
    return false;
}

void DocListModel::ForgetIcons(const QList<int> &doc_ids)
{
    // A set keeps each row's test quick however many ids are passed.
    const QSet<int> ids(doc_ids.cbegin(), doc_ids.cend());
    int first = -1, last = -1;
    for (int r = 0; r < entries_.size(); ++r)
        if (ids.contains(entries_.at(r).doc_id)) {
            // The row is marked unread, so its next paint reads the icons again through WithIcons.
            entries_[r].icons_read = false;
            first = first < 0 ? r : first;
            last = r;
        }
    // One signal spans the first to the last matching row, e.g. matches at rows 3 and 9 signal
    // rows 3 to 9.
    if (first >= 0)
        emit dataChanged(index(first, ColName), index(last, ColName), {Qt::DecorationRole});
}

bool DocListModel::ReadIconsQuietly(int first, int last)
{
    // The range is clamped to the list, e.g. row 2 with 20 rows before it starts at 0; on an empty
    // list last is -1 and no row is visited.
    first = std::max(first, 0);
    last = std::min(last, int(entries_.size()) - 1);
    QList<int> ids;
    for (int r = first; r <= last; ++r)
        if (!entries_.at(r).icons_read)
            ids.append(entries_.at(r).doc_id);
    // False means no entry changed, because every row in the range already had its icons.
    if (ids.isEmpty())
        return false;
    QHash<int, IconPair> stored;
    try {
        // Without a reader set, stored stays empty and every row in the range gets the default
        // icons.
        if (icon_reader_)
            stored = icon_reader_(ids);
    } catch (const xError &e) {
        // Icons that cannot be read are shown as the default ones; the list itself stays usable.
        LogLine(u"Icons of the document list not read: "_s + e.message());
    }
    // Every unread row in the range gets icons and is marked read even when reading failed, so a
    // failed read is not repeated at each paint; ForgetIcons marks rows unread again.
    for (int r = first; r <= last; ++r) {
        DocListEntry &e = entries_[r];
        if (e.icons_read)
            continue;
        // An id the reader did not return gives an empty IconPair, which DecodeIcons turns into
        // the defaults.
        DecodeIcons(stored.value(e.doc_id), &e.large_icon, &e.small_icon);
        e.icons_read = true;
    }
    return true;
}

const DocListEntry &DocListModel::WithIcons(int row) const
{
    // On the first demand for a row's icons, a window from kIconRowsBefore rows above to
    // kIconRowsAfter rows below is read, clamped by ReadIconsQuietly.
    if (!entries_.at(row).icons_read) {
        // Asked for while a view paints: the rows around it are read in the same go, so the rows this
        // paint shows next already have theirs (and no view needs telling).
        const_cast<DocListModel *>(this)->ReadIconsQuietly(row - kIconRowsBefore, row + kIconRowsAfter);
    }
    // The reference points into entries_ and holds only until the vector is next replaced or
    // sorted.
    return entries_.at(row);
}

namespace {

// Unknown values (size 0, no date) order before every known one.
bool LessDate(const QDateTime &a, const QDateTime &b)
{
    // An invalid date orders before a valid one; two invalid dates are equal, so stable_sort keeps
    // their previous order.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return a < b;
}

} // namespace

bool DocListModel::Less(const DocListEntry &a, const DocListEntry &b, int column)
{
    switch (column) {
    case ColType:
        return NaturalLess(a.type, b.type);
    case ColSize:
        return a.size < b.size;
    case ColCreated:
        return LessDate(a.created, b.created);
    case ColModified:
        return LessDate(a.modified, b.modified);
    default:
        // Any other column, the name column included, sorts by name.
        return NaturalLess(a.name, b.name);
    }
}

void DocListModel::Sort(int column, Qt::SortOrder order_by)
{
    // Zero or one row is already in order, so no layout signals are sent.
    if (entries_.size() < 2)
        return;
    // The hint tells views that only the order of rows changes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // A permutation of row numbers is sorted instead of the entries, so the same sort also yields
    // the old-to-new row map that persistent indexes need.
    QVector<int> order(entries_.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = order_by == Qt::DescendingOrder;
    // For descending order the arguments are swapped rather than the result negated, so equal
    // entries keep their order in both directions.
    std::stable_sort(order.begin(), order.end(), [this, column, descending](int a, int b) {
        return descending ? Less(entries_.at(b), entries_.at(a), column)
                          : Less(entries_.at(a), entries_.at(b), column);
    });
    QVector<int> new_row(entries_.size());
    QVector<DocListEntry> sorted;
    sorted.reserve(entries_.size());
    for (int i = 0; i < order.size(); ++i) {
        // order[i] is the old row that now sits at i, and new_row inverts it, e.g. order {2,0,1}
        // gives new_row {1,2,0}.
        new_row[order[i]] = i;
        sorted.append(std::move(entries_[order[i]]));
    }
    entries_ = std::move(sorted);
    // Persistent indexes, such as a view's current item and selection, move to their entries' new
    // rows between the two layout signals, so they follow their documents.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(new_row.value(i.row()), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
