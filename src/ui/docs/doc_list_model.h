// Model behind the document list: one row per listed document, five columns (name, type, size, dates).
// Rows are held in a vector and replaced as a whole, so a folder of many thousand documents lists fast.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QVector>

struct xDocListRow;

struct DocListEntry
{
    int doc_id = 0;
    QString name;
    QString type;
    qint64 size = 0; // 0: not known
    QDateTime created;
    QDateTime modified;
    QIcon large_icon;
    QIcon small_icon;
};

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

    // The entries of listed rows with their icons decoded once (equal icon bytes share one icon); an
    // entry whose stored icons cannot be read gets the default pair.
    static QVector<DocListEntry> EntriesFromRows(const QVector<xDocListRow> &rows);

    // Ascending order by a column: 0 name and 1 type case-insensitively (ASCII letters folded), 2 size
    // as a number, 3 and 4 by date and time; an unknown size or date goes first. Equal rows keep their
    // order. Selections and persistent indexes follow their rows.
    void Sort(int column);
    static bool Less(const DocListEntry &a, const DocListEntry &b, int column);

    // The size column's text: the number of bytes, or "Unknown" (interface text 1008) for 0.
    static QString SizeText(qint64 size);
    // Dates as the system shows them: short date and long time.
    static QString DateText(const QDateTime &when);

signals:
    void NameEdited(int row, const QString &name);

private:
    QVector<DocListEntry> entries_;
    QString captions_[ColumnCount];
    bool large_icons_ = false;
};
