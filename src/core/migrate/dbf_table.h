// A reader of dBASE tables as the Windows program's local database engine wrote them: level 7 (48-byte
// field descriptors) and levels 3 and 4 (32-byte descriptors), with their memo and BLOB file (.dbt).
// Read only, a record at a time; every length and offset is checked against the files.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QVariant>
#include <QVector>

struct xDbfField
{
    QString name;   // as stored (the program's tables use upper case)
    char type = 0;  // C N F I + @ B M O G L D
    int length = 0; // bytes in the record
    int decimals = 0;
    int offset = 0; // from the start of the record (its deletion flag is byte 0)
};

class xDbfTable
{
public:
    // Opens the table and, when it has memo or BLOB fields, the .dbt of the same name beside it (any
    // letter case). Throws xError naming the file and what is wrong with it.
    explicit xDbfTable(const QString &path);
    xDbfTable(const xDbfTable &) = delete;
    xDbfTable &operator=(const xDbfTable &) = delete;

    QString Path() const { return dbf_.fileName(); }
    // 7, or 4 for the 32-byte descriptors (3 when its memo file is of dBASE III, without block headers).
    int Level() const { return level_; }
    quint8 LanguageDriver() const { return language_driver_; }
    // The code page text is decoded in (from the language driver; Windows-1252 when it names none known).
    QString CodePage() const { return code_page_; }
    bool CodePageKnown() const { return code_page_known_; }
    const QVector<xDbfField> &Fields() const { return fields_; }
    // The field of that name (any letter case), or -1.
    int FieldIndex(const QString &name) const;
    // Records as the header counts them, deleted ones included.
    qint64 RecordCount() const { return record_count_; }

    // The next record not marked deleted, one value per field: QString for C and M, qint64 or double
    // for N and F, int for I and +, double for O, QDateTime for @, QDate for D, bool for L, QByteArray
    // for B and G; a null QVariant where the field is empty. False after the last record. Throws xError
    // for a damaged record or BLOB.
    bool Next(QVariantList &values);
    // Records marked deleted that Next has passed.
    qint64 DeletedSkipped() const { return deleted_; }
    // The record Next returned last, counted from 1 (for messages).
    qint64 RecordNumber() const { return next_record_; }

    // Text bytes of this table decoded in its code page.
    QString Decode(const QByteArray &bytes) const;

private:
    [[noreturn]] void Damaged(const QString &what) const;
    QVariant FieldValue(const xDbfField &field, const char *data);
    QByteArray ReadMemo(const xDbfField &field, const char *data);

    QFile dbf_;
    QFile dbt_;
    bool has_dbt_ = false;
    bool dbase3_memo_ = false;
    qint64 memo_block_ = 512;
    int level_ = 0;
    quint8 version_ = 0;
    quint8 language_driver_ = 0;
    QString code_page_;
    bool code_page_known_ = false;
    mutable QStringDecoder decoder_;
    QVector<xDbfField> fields_;
    qint64 record_count_ = 0;
    int header_length_ = 0;
    int record_length_ = 0;
    qint64 next_record_ = 0;
    qint64 deleted_ = 0;
    QByteArray record_;
};
