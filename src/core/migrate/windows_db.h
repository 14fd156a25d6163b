// The database of the Windows program: a folder of dBASE tables (counters.dbf, doc.dbf with doc.dbt, ...)
// converted row for row into the seven tables of a document database here. The dBASE files are only
// read; the contents of documents and their icons are copied byte for byte (the stored forms are the same).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class xDbLink;

// The table files of such a database, in lower case (the .mdx indexes beside them are not read).
const QStringList &WindowsTableFiles();
// Whether the name (a file name, any case) is one of them.
bool IsWindowsTableFile(const QString &name);
// Whether dir holds a database of the Windows program: its counters.dbf, in any letter case.
bool HoldsWindowsDatabase(const QString &dir);

// What a conversion copied, what it left out and why.
struct xConversionReport
{
    struct Table
    {
        QString name;
        qint64 copied = 0;
        qint64 deleted = 0; // rows deleted in the Windows program (kept in its files until packed)
        qint64 skipped = 0; // rows left out for a reason named in notes
    };
    QList<Table> tables;
    QStringList notes;    // every row, column or value left out or changed, and why
    QList<int> documents; // the documents converted
    QList<int> pictures;  // those that are images (their text is recognised)
    QList<int> icons;     // those whose own icons are still to be drawn (images and PDFs)

    qint64 Copied() const;
    qint64 Deleted() const;
    qint64 Skipped() const;
    // For the user: the counts per table, then the notes.
    QString Summary() const;
};

// The texts of the converted documents are extracted, their pictures recognised and their icons drawn, as
// after an import: by the workers a program runs for the database of link, else when one opens it (the
// icons) or when a search needs them (the texts). Never throws.
void QueueConversionWork(xDbLink &link, const xConversionReport &report);

// Copies every row of the tables in dir into the seven tables of `to`, which must exist; runs inside the
// transaction the caller holds on `to`. Every table is opened and its header checked before a row is
// written. progress(done, total) counts the rows read; it may throw to stop the work. Throws xError naming
// the file and what is wrong with it.
xConversionReport ConvertWindowsTables(const QString &dir, xDbLink &to,
                                       const std::function<void(qint64 done, qint64 total)> &progress = {});
