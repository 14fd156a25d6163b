// Tests of the record-set facade xPVXDataSet on every engine: changes written back, whole tables read when
// first needed, Locate, filters, BLOB streams, ExecSQL beside an open result, row locks between connections.
// needs: servers
#include "core/db/pvx_dataset.h"
#include "support/db_test_util.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_pvx_dataset : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    // A new database with a facade on the program's shared connection.
    std::unique_ptr<xPVXDataSet> NewDatabase(const TestSource &s, const QString &sql)
    {
        CreateDatabase(s.location, s.db_type);
        auto ds = std::make_unique<xPVXDataSet>(s.db_type);
        ds->SetConnection(SharedLink(s));
        ds->SetSQL(sql);
        return ds;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void rowChanges_data() { AddTestSourceRows(scratch_.path()); }
    void rowChanges();
    void blobRoundTrip_data() { AddTestSourceRows(scratch_.path()); }
    void blobRoundTrip();
    void execSqlKeepsOpenResult_data() { AddTestSourceRows(scratch_.path()); }
    void execSqlKeepsOpenResult();
    void locateAndFilter_data() { AddTestSourceRows(scratch_.path()); }
    void locateAndFilter();
    void lockedRow_data() { AddTestSourceRows(scratch_.path()); }
    void lockedRow();
    void editsOfTwoRecordsNeverWait_data() { AddTestSourceRows(scratch_.path()); }
    void editsOfTwoRecordsNeverWait();
    void staleLockTakenOver();
    void rowsThatCannotBeTold_data() { AddTestSourceRows(scratch_.path()); }
    void rowsThatCannotBeTold();
    void readOnlyResultsAndErrors_data() { AddTestSourceRows(scratch_.path()); }
    void readOnlyResultsAndErrors();
    void wholeTableReadWhenFirstNeeded_data() { AddTestSourceRows(scratch_.path()); }
    void wholeTableReadWhenFirstNeeded();
};

void tst_pvx_dataset::rowChanges()
{
    FQ_FETCH_SOURCE(source);
    auto ds = NewDatabase(source, u"select * from doc_refs order by doc_id"_s);
    ds->Open();
    QCOMPARE(ds->RecordCount(), 0);
    QVERIFY(ds->Eof());

    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    ds->Append();
    QVERIFY(!ds->Modified());
    ds->FieldByName(u"doc_id"_s).SetValue(1);
    ds->FieldByName(u"doc_name"_s).SetValue(u"Alpha report"_s);
    ds->FieldByName(u"d_created"_s).SetValue(when);
    ds->FieldByName(u"notes"_s).SetValue(QByteArray("first notes"));
    QVERIFY(ds->Modified());
    ds->Post();
    ds->AppendRecord({7, 2, u"Beta"_s, u"Picture"_s});
    ds->AppendRecord({7, 3, u"Gamma"_s});
    QCOMPARE(ds->RecordCount(), 3);
    QCOMPARE(ds->FieldByName(u"doc_name"_s).AsString(), u"Gamma"_s);

    // Edit the second row and delete the third through a fresh facade.
    auto again = std::make_unique<xPVXDataSet>(source.db_type);
    again->SetConnection(SharedLink(source));
    again->SetSQL(u"select * from doc_refs order by doc_id"_s);
    again->Open();
    QCOMPARE(again->RecordCount(), 3);
    QCOMPARE(again->FieldByName(u"d_created"_s).AsDateTime(), when);
    QCOMPARE(again->FieldByName(u"notes"_s).AsBytes(), QByteArray("first notes"));
    again->Next();
    again->Edit();
    QCOMPARE(again->state(), xPVXDataSet::State::Edit);
    again->FieldByName(u"doc_name"_s).SetValue(u"Beta (changed)"_s);
    again->FieldByName(u"doc_size"_s).SetValue(u"1234"_s);
    again->Post();
    again->Next();
    QCOMPARE(again->FieldByName(u"doc_id"_s).AsInteger(), 3);
    again->Delete();
    QCOMPARE(again->RecordCount(), 2);
    again->Close();

    // Cancel drops an edit, but not what another facade of the same connection stored meanwhile.
    again->Open();
    again->Edit();
    again->FieldByName(u"doc_name"_s).SetValue(u"never stored"_s);
    xPVXDataSet folders(source.db_type);
    folders.SetConnection(SharedLink(source));
    folders.SetSQL(u"select * from folders"_s);
    folders.Open();
    folders.AppendRecord({u"made while editing"_s, 1, 0});
    again->Cancel();
    QCOMPARE(again->FieldByName(u"doc_name"_s).AsString(), u"Alpha report"_s);

    auto link = PrivateLink(source);
    QCOMPARE(QueryColumn(*link, u"select doc_name from doc_refs order by doc_id"_s),
             (QStringList{u"Alpha report"_s, u"Beta (changed)"_s}));
    QCOMPARE(QueryValue(*link, u"select doc_size from doc_refs where doc_id = 2"_s).toInt(), 1234);
    QCOMPARE(QueryValue(*link, u"select doc_type from doc_refs where doc_id = 2"_s).toString(), u"Picture"_s);
    QCOMPARE(QueryValue(*link, u"select f_name from folders"_s).toString(), u"made while editing"_s);
}

void tst_pvx_dataset::blobRoundTrip()
{
    FQ_FETCH_SOURCE(source);
    auto ds = NewDatabase(source, u"select * from doc"_s);
    QByteArray big(10 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (qsizetype i = 0; i < big.size(); i += 4) {
        const quint32 v = gen.generate();
        memcpy(big.data() + i, &v, 4);
    }
    big[17] = '\0'; // zero bytes travel too

    ds->Open();
    ds->Append();
    ds->FieldByName(u"id"_s).SetValue(5);
    ds->FieldByName(u"name"_s).SetValue(u"PVX.Image.1"_s);
    {
        auto out = ds->CreateBlobStream(ds->FieldByName(u"document"_s), QIODevice::WriteOnly);
        QCOMPARE(out->write(big), big.size());
    }
    ds->Post();
    ds->Close();

    ds->SetSQL(u"select id, document from doc where id = :id"_s);
    ds->SetParam(u"id"_s, 5);
    ds->SetPrefetchBlobs(true);
    ds->Open();
    QCOMPARE(ds->RecordCount(), 1);
    QVERIFY(ds->FieldByName(u"document"_s).AsBytes() == big);
    ds->Close();
    ds->SetPrefetchBlobs(false);
    ds->Open();
    {
        auto in = ds->CreateBlobStream(ds->FieldByName(u"document"_s), QIODevice::ReadOnly);
        const QByteArray back = in->readAll();
        QCOMPARE(back.size(), big.size());
        QVERIFY(back == big);
    }
    // Replacing the content through an edit.
    ds->Edit();
    ds->FieldByName(u"document"_s).SetValue(QByteArray("small"));
    ds->Post();
    auto link = PrivateLink(source);
    QCOMPARE(QueryValue(*link, u"select document from doc where id = 5"_s).toByteArray(),
             QByteArray("small"));
}

void tst_pvx_dataset::execSqlKeepsOpenResult()
{
    FQ_FETCH_SOURCE(source);
    auto ds = NewDatabase(source, u"select * from doc_typs"_s);
    ds->Open();
    ds->Next();
    ds->Next();
    const QString third = ds->FieldByName(u"doc_ext"_s).AsString();
    ds->SetSQL(u"update doc_typs set use_exted = 1 where doc_ext = '.WRI'"_s);
    ds->ExecSQL();
    QVERIFY(ds->Active());
    QCOMPARE(ds->RecNo(), 2);
    QCOMPARE(ds->FieldByName(u"doc_ext"_s).AsString(), third);
    QCOMPARE(ds->RecordCount(), int(DefaultDocumentTypes().size()));
    auto link = PrivateLink(source);
    QCOMPARE(QueryValue(*link, u"select use_exted from doc_typs where doc_ext = '.WRI'"_s).toInt(), 1);
}

void tst_pvx_dataset::locateAndFilter()
{
    FQ_FETCH_SOURCE(source);
    auto ds = NewDatabase(source, u"select * from doc_typs"_s);
    ds->Open();
    QVERIFY(ds->Locate(u"doc_ext"_s, u".png"_s, xPVXDataSet::kCaseInsensitive));
    QCOMPARE(ds->FieldByName(u"type_name"_s).AsString(), u"PNG Images"_s);
    QVERIFY(!ds->Locate(u"doc_ext"_s, u".png"_s));
    QCOMPARE(ds->FieldByName(u"type_name"_s).AsString(), u"PNG Images"_s); // a miss does not move
    QVERIFY(ds->Locate(u"type_name"_s, u"Microsoft E"_s, xPVXDataSet::kPartialKey));
    QCOMPARE(ds->FieldByName(u"doc_ext"_s).AsString(), u".XLS"_s);
    QVERIFY(ds->Locate(u"doc_type;progid"_s, {3, u"PVX.PDF"_s}));
    QCOMPARE(ds->FieldByName(u"doc_ext"_s).AsString(), u".PDF"_s);

    ds->SetFilter(u"doc_type = 2"_s);
    ds->SetFiltered(true);
    QCOMPARE(ds->RecordCount(), 9); // the seven of the original, .JPEG and .TIFF
    ds->SetFilter(u"doc_ext = '.P*' and doc_type <> 3"_s);
    QCOMPARE(ds->RecordCount(), 5); // .PPT .PSD .PCX .PNG .PPTX
    ds->SetFilter(u"doc_ext = '.PDF' or doc_ext = '.WRI'"_s);
    QCOMPARE(ds->RecordCount(), 2);
    int n = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        ++n;
    QCOMPARE(n, 2);
    ds->SetFiltered(false);
    QCOMPARE(ds->RecordCount(), int(DefaultDocumentTypes().size()));
    QVERIFY_THROWS_EXCEPTION(xError, ds->SetFilter(u"doc_ext ~ 1"_s));
}

void tst_pvx_dataset::lockedRow()
{
    FQ_FETCH_SOURCE(source);
    auto mine = NewDatabase(source, u"select * from counters"_s);
    xPVXDataSet other(source.db_type);
    other.SetConnection(PrivateLink(source));
    other.SetSQL(u"select * from counters"_s);

    other.Open();
    other.Edit(); // another user holds the first row
    mine->Open();
    QVERIFY_THROWS_EXCEPTION(xLockError, mine->Edit());
    QCOMPARE(mine->state(), xPVXDataSet::State::Browse);
    QVERIFY(!TryEdit(*mine));

    other.FieldByName(u"cntr_value"_s).SetValue(40);
    other.Post(); // released
    QVERIFY(TryEdit(*mine));
    QCOMPARE(mine->FieldByName(u"cntr_value"_s).AsInteger(), 40); // the edit starts from the stored row
    mine->FieldByName(u"cntr_value"_s).SetValue(41);
    mine->Post();
    other.Close();
    other.Open();
    QVERIFY(other.Locate(u"cntr_name"_s, u"folders_counter"_s));
    QCOMPARE(other.FieldByName(u"cntr_value"_s).AsInteger(), 41);
}

// Two users editing two documents never wait for each other, and a third one writes meanwhile; only
// the same document is refused (an edit holds its record, not the database).
void tst_pvx_dataset::editsOfTwoRecordsNeverWait()
{
    FQ_FETCH_SOURCE(source);
    auto mine = NewDatabase(source, u"select * from doc where id=1"_s);
    auto third = PrivateLink(source);
    for (int id : {1, 2})
        third->Exec(
            u"insert into doc (name, id, document, doc_type, compressed) values ('PVX.PDF.1', ?, ?, '0', 0)"_s,
            {id, QByteArray("old")});
    xPVXDataSet other(source.db_type);
    other.SetConnection(PrivateLink(source));
    other.SetSQL(u"select * from doc where id=2"_s);
    mine->Open();
    other.Open();
    mine->Edit();
    other.Edit(); // another document: no waiting, no lock error
    third->Exec(u"insert into folders (f_name, f_id, f_parent) values ('written meanwhile', 1, -1)"_s);

    xPVXDataSet same(source.db_type);
    same.SetConnection(third);
    same.SetSQL(u"select * from doc where id=1"_s);
    same.Open();
    QVERIFY(!TryEdit(same)); // the same document waits (the lock wait dialog's case)

    mine->FieldByName(u"document"_s).SetValue(QByteArray("mine"));
    mine->Post();
    other.FieldByName(u"document"_s).SetValue(QByteArray("other"));
    other.Post();
    same.Close();
    same.Open();
    QVERIFY(TryEdit(same));
    same.Cancel();
    QCOMPARE(QueryValue(*third, u"select document from doc where id=1"_s).toByteArray(), QByteArray("mine"));
    QCOMPARE(QueryValue(*third, u"select document from doc where id=2"_s).toByteArray(), QByteArray("other"));
}

// A lock row left by a program that was killed (its process no longer exists) does not hold the record.
void tst_pvx_dataset::staleLockTakenOver()
{
    const TestSource local = AllTestSources(scratch_.path()).first();
    auto ds = NewDatabase(local, u"select * from doc_typs"_s);
    ds->Open();
    QVERIFY(ds->Locate(u"doc_ext"_s, u".PDF"_s));
    ds->Edit();
    ds->Cancel();
    xDbLink &link = *ds->Connection();
    QCOMPARE(QueryValue(link, u"select count(*) from rec_locks"_s).toInt(), 0); // released at Cancel
    // A killed program's row: a process identifier that is not running on this machine.
    link.Exec(
        u"insert into rec_locks (tbl, rec_key, owner_host, owner_pid, owner_start, owner_conn, locked_at) "
        u"select 'doc_typs', cast(rowid as text), ?, 999999999, '1', 'gone', ? from doc_typs where "
        u"doc_ext='.PDF'"_s,
        {QSysInfo::machineHostName(), QDateTime::currentDateTime()});
    QVERIFY(TryEdit(*ds));
    ds->Cancel();
    // A live owner elsewhere is respected.
    link.Exec(
        u"insert into rec_locks (tbl, rec_key, owner_host, owner_pid, owner_start, owner_conn, locked_at) "
        u"select 'doc_typs', cast(rowid as text), 'another-machine', 1, '1', 'x', ? from doc_typs where "
        u"doc_ext='.PDF'"_s,
        {QDateTime::currentDateTime()});
    QVERIFY(!TryEdit(*ds));
}

void tst_pvx_dataset::rowsThatCannotBeTold()
{
    FQ_FETCH_SOURCE(source);
    auto ds = NewDatabase(source, u"select * from referenc"_s);
    ds->SetSQL(u"insert into referenc (folder_id, doc_id) values (1, 2)"_s);
    ds->ExecSQL();
    ds->ExecSQL();
    ds->SetSQL(u"select * from referenc"_s);
    ds->Open();
    QCOMPARE(ds->RecordCount(), 2);
    auto link = PrivateLink(source);
    if (source.db_type == DataSourceType::Server) {
        // No declared key and no row id: two identical rows cannot be told apart, so nothing changes.
        QVERIFY_THROWS_EXCEPTION(xError, ds->Delete());
        QVERIFY_THROWS_EXCEPTION(xError, ds->Edit());
        QCOMPARE(ds->state(), xPVXDataSet::State::Browse);
        QCOMPARE(QueryValue(*link, u"select count(*) from referenc"_s).toInt(), 2);
    } else {
        ds->Delete(); // SQLite's rowid names exactly one row
        QCOMPARE(QueryValue(*link, u"select count(*) from referenc"_s).toInt(), 1);
    }
    // A table of someone else's without any key: on PostgreSQL the row's ctid still tells them apart.
    ds->Close();
    ds->SetSQL(u"create table extra (a INTEGER, b VARCHAR(10))"_s);
    ds->ExecSQL();
    ds->SetSQL(u"insert into extra (a, b) values (1, 'x')"_s);
    ds->ExecSQL();
    ds->ExecSQL();
    ds->SetSQL(u"select * from extra"_s);
    ds->Open();
    if (source.name == "mariadb"_L1) {
        QVERIFY_THROWS_EXCEPTION(xError, ds->Edit());
        QVERIFY_THROWS_EXCEPTION(xError, ds->Delete());
        return;
    }
    ds->Edit();
    ds->FieldByName(u"b"_s).SetValue(u"y"_s);
    ds->Post();
    ds->Next();
    ds->Delete();
    QCOMPARE(QueryColumn(*link, u"select b from extra"_s), QStringList{u"y"_s});
}

void tst_pvx_dataset::readOnlyResultsAndErrors()
{
    FQ_FETCH_SOURCE(source);
    auto ds = NewDatabase(source, u"select count(*) as r_count from doc_typs"_s);
    ds->Open();
    QCOMPARE(ds->FieldByName(u"r_count"_s).AsInteger(), int(DefaultDocumentTypes().size()));
    QVERIFY(!ds->CanModify());
    QVERIFY_THROWS_EXCEPTION(xError, ds->Edit());
    QVERIFY_THROWS_EXCEPTION(xError, ds->FieldByName(u"no_such"_s));
    ds->Close();
    QVERIFY_THROWS_EXCEPTION(xError, ds->FieldByName(u"r_count"_s));

    // The engine's own message comes through.
    ds->SetSQL(u"select * from no_such_table"_s);
    try {
        ds->Open();
        QFAIL("opened a missing table");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(u"no_such_table"_s, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    ds->SetSQL(u"select * from doc_typs"_s);
    ds->Open();
    QVERIFY_THROWS_EXCEPTION(xError, ds->Post()); // not editing
    QVERIFY_THROWS_EXCEPTION(xError, ds->FieldByName(u"doc_ext"_s).SetValue(u".X"_s));
}

void tst_pvx_dataset::wholeTableReadWhenFirstNeeded()
{
    FQ_FETCH_SOURCE(source);
    auto ds = NewDatabase(source, u"select * from doc_typs"_s);
    ds->Open();
    QVERIFY(ds->Active());
    QCOMPARE(ds->FieldCount(), 6); // the columns are known at once
    const int types = QueryValue(*ds->Connection(), u"select count(*) from doc_typs"_s).toInt();
    // Opening a whole table reads none of its rows: a row stored after the opening is among them.
    ds->Connection()->Exec(
        u"insert into doc_typs (doc_ext, doc_type, type_name, progid, use_exted, exted_cmd) "
        u"values ('.ZZZ', 1, 'Later', 'Later.Document', 0, '0')"_s);
    QCOMPARE(ds->RecordCount(), types + 1);
    QVERIFY(ds->Locate(u"doc_ext"_s, u".ZZZ"_s));
    QCOMPARE(ds->FieldByName(u"type_name"_s).AsString(), u"Later"_s);

    // Appending to a whole table that was not read yet keeps every row once.
    ds->Close();
    ds->Open();
    ds->AppendRecord({u".YYY"_s, 2, u"Appended"_s, u"Appended.Image"_s, 0, u"0"_s});
    QCOMPARE(ds->RecordCount(), types + 2);
    QCOMPARE(ds->FieldByName(u"doc_ext"_s).AsString(), u".YYY"_s);
    int appended = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        appended += ds->FieldByName(u"type_name"_s).AsString() == u"Appended"_s;
    QCOMPARE(appended, 1);

    // A filter set before the rows are read applies to them.
    ds->Close();
    ds->Open();
    ds->SetFilter(u"doc_type = 3"_s);
    ds->SetFiltered(true);
    QCOMPARE(ds->RecordCount(), 1);
    QCOMPARE(ds->FieldByName(u"doc_ext"_s).AsString(), u".PDF"_s);
}

QTEST_GUILESS_MAIN(tst_pvx_dataset)
#include "tst_pvx_dataset.moc"
