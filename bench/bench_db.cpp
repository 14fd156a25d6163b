// Benchmark of the record-set facade: opening "select * from doc_refs" over 10,000 rows with icons
// and notes, walking it, and a 10 MB BLOB round trip. Prints figures; asserts nothing about speed.
#include "core/db/doc_database.h"
#include "core/db/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The row count comes from the first argument and is 10,000 by default. A non-numeric argument
    // gives 0 rows.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    CreateDatabase(dir.path(), DataSourceType::Local);
    xDocDatabase db;
    xDbSettings s;
    s.db_path = dir.path();
    db.OpenDatabase(s);

    QElapsedTimer t;
    t.start();
    {
        // All appends share one transaction, committed at once. The block closes before the timer
        // restart, so the commit is counted in the append figure.
        xDbTransaction txn(*db.Link());
        xPVXDataSet *docs = db.ds_docs();
        const QByteArray icon(3 * 1024, 'i');
        for (int i = 1; i <= rows; ++i)
            docs->AppendRecord({1, i, u"Document %1"_s.arg(i), u"PDF"_s, QByteArray(200, 'n'),
                                QDateTime::currentDateTime(), QDateTime::currentDateTime(), icon, icon, 0,
                                1000, 1});
        txn.Commit();
    }
    // restart() returns the elapsed time and resets the timer, so each printed figure starts where
    // the previous one ended.
    std::printf("append %d rows: %lld ms\n", rows, static_cast<long long>(t.restart()));

    xPVXDataSet *docs = db.ds_docs();
    // Closing and reopening runs the select again, so the open time below is measured on its own.
    docs->Close();
    docs->Open();
    std::printf("open select * from doc_refs (%d rows): %lld ms\n", docs->RecordCount(),
                static_cast<long long>(t.restart()));
    qint64 sum = 0;
    // Summing doc_id makes the walk read every row. With 10,000 appended ids from 1 to 10,000,
    // they add 50,005,000.
    for (docs->First(); !docs->Eof(); docs->Next())
        sum += docs->FieldByName(u"doc_id"_s).AsInteger();
    std::printf("walk reading doc_id: %lld ms (sum %lld)\n", static_cast<long long>(t.restart()),
                static_cast<long long>(sum));
    int icons = 0;
    // This counts the rows whose s_icon field reads back non-empty.
    for (docs->First(); !docs->Eof(); docs->Next())
        icons += docs->FieldByName(u"s_icon"_s).AsBytes().size() > 0;
    std::printf("walk reading every small icon on demand: %lld ms (%d icons)\n",
                static_cast<long long>(t.restart()), icons);
    xPVXDataSet *cont = db.ds_d_cont();
    cont->Open();
    const QByteArray big(10 * 1024 * 1024, 'b');
    cont->AppendRecord({u"PVX.PDF.1"_s, 1, big});
    cont->Close();
    // The statement is replaced after Close, so the reopened set reads back only the document with
    // id 1 that was just appended.
    cont->SetSQL(u"select * from doc where id = 1"_s);
    cont->Open();
    const bool same = cont->FieldByName(u"document"_s).AsBytes() == big;
    std::printf("10 MB BLOB write and read back: %lld ms (%s)\n", static_cast<long long>(t.restart()),
                same ? "equal" : "DIFFERENT");
    // The exit code is 1 only when the BLOB read back differs.
    return same ? 0 : 1;
}
