// Model behind the document list: one row per listed document, five columns (name, type, size, dates).
// Rows are held in a vector and replaced as a whole, so a folder of many thousand documents lists fast;
// icons are read only for the rows a view shows (and the next few screens), and decoded once per content.
#pragma once

#include "core/store/ico_format.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>

struct xDocListRow;

struct DocListEntry
{
    int doc_id = 0;
    QString name;
    QString type;
    qint64 size = 0; // 0: not known
    QDateTime created;
    QDateTime modified;
    bool icons_read = false; // large_icon and small_icon hold the entry's icons (or the default pair)
    QIcon large_icon;
    QIcon small_icon;
};

// Reads the stored icons of documents (large, small) by identifier; those it does not find get the
// default icons.
using xDocIconReader = std::function<QHash<int, IconPair>(const QList<int> &doc_ids)>;

class DocListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColName,
        ColType,
        ColSize,
        ColCreated,
        ColModified,
        ColumnCount
    };
    // Item data beside the display texts.
    static constexpr int DocIdRole = Qt::UserRole;
    static constexpr int LargeIconRole = Qt::UserRole + 1;

    explicit DocListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    // Names are edited in place; a confirmed edit is reported by NameEdited and changes nothing here
    // until the caller stores it (SetName).
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The icon views show the large icon in the large-icon view and the small one elsewhere.
    void SetUseLargeIcons(bool on);

    void SetEntries(QVector<DocListEntry> entries);
    void Clear();
    const DocListEntry &Entry(int row) const { return entries_.at(row); }
    const QVector<DocListEntry> &Entries() const { return entries_; }
    // The row of the document, -1 when it is not listed.
    int RowOf(int doc_id) const;
    void SetName(int row, const QString &name);
    // The size and modification time of a row's document after it changed.
    void SetSizeAndModified(int row, qint64 size, const QDateTime &modified);

    // The entries of listed rows, their icons not read yet.
    static QVector<DocListEntry> EntriesFromRows(const QVector<xDocListRow> &rows);
    // Where the icons of entries come from when a view first shows them: a row's icons are read with
    // those of the rows around it, a block at a time. Without a reader every entry shows the default icons.
    void SetIconReader(xDocIconReader reader) { icon_reader_ = std::move(reader); }
    // The stored icons of these documents changed: their rows read them again when next shown.
    void ForgetIcons(const QList<int> &doc_ids);
    // An icon pair as the list shows it: decoded once per distinct content (equal bytes share one icon);
    // false when either icon cannot be read, and the pair is then the default one.
    bool DecodeIcons(const IconPair &stored, QIcon *large, QIcon *small) const;
    // How many rows are read around a row that a view asks for: some before it, a few screens after it.
    static constexpr int kIconRowsBefore = 64;
    static constexpr int kIconRowsAfter = 255;

    // Order by a column: 0 name and 1 type in natural order (ASCII letters folded, numbers by value: "note
    // 2" before "note 10"), 2 size as a number, 3 and 4 by date and time; an unknown size or date goes
    // first in ascending order. Equal rows keep their order. Selections and persistent indexes follow their
    // rows.
    void Sort(int column, Qt::SortOrder order = Qt::AscendingOrder);
    static bool Less(const DocListEntry &a, const DocListEntry &b, int column);

    // The size column's text: the number of bytes, or "Unknown" (interface text 1008) for 0.
    static QString SizeText(qint64 size);
    // Dates as the system shows them: short date and long time.
    static QString DateText(const QDateTime &when);

signals:
    void NameEdited(int row, const QString &name);

private:
    const DocListEntry &WithIcons(int row) const;
    // Reads the icons of rows [first, last] that have none yet, in one go, without telling the views;
    // false when every row had its icons.
    bool ReadIconsQuietly(int first, int last);

    QVector<DocListEntry> entries_;
    QString captions_[ColumnCount];
    bool large_icons_ = false;
    xDocIconReader icon_reader_;
    // Decoded icons by their stored bytes; kept across listings, emptied when it grows large (entries
    // keep the icons they hold).
    mutable QHash<QByteArray, QIcon> decoded_;
};
