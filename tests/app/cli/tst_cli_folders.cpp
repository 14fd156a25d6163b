// folioquell-cli's folder and document entry commands on every engine: mkdir, tree, link, ls, rm-doc and
// rm-folder, their output (the program's own, nothing but the rows), and their failures for identifiers that
// do not exist.
// needs: servers
#include "app/cli/cli.h"
#include "support/folder_fixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_cli_folders : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void commandLine_data() { AddTestSourceRows(scratch_.path()); }
    void commandLine();
    void severalDocuments_data() { AddTestSourceRows(scratch_.path()); }
    void severalDocuments();
};

// folioquell-cli on the same operations: output, and failures for identifiers that do not exist.
void tst_cli_folders::commandLine()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    AddDocumentRows(*db, 7, 1, u"Doc"_s, 0);
    const QStringList conn = {source.db_type == DataSourceType::Local ? u"--local"_s : u"--connect"_s,
                              source.location};
    const auto run = [&conn](const QStringList &args, QString *out = nullptr, QString *err = nullptr) {
        QString o, e;
        QTextStream os(&o), es(&e);
        const int status = RunCli(conn + args, os, es);
        if (out)
            *out = o;
        if (err)
            *err = e;
        return status;
    };
    QString out, err;
    QCOMPARE(run({u"mkdir"_s, u"0"_s, u"Work"_s}, &out), 0);
    const QString work = out.trimmed();
    QCOMPARE(run({u"mkdir"_s, work, u"Sub's"_s}, &out), 0);
    const QString sub = out.trimmed();
    QCOMPARE(QueryValue(*db->Link(), u"select f_parent from folders where f_id="_s + work).toInt(), -1);
    QCOMPARE(run({u"tree"_s}, &out), 0);
    QVERIFY2(out.contains(u"\n  Work ["_s + work + u"]\n    Sub's ["_s + sub + u"]\n"_s), qPrintable(out));

    QCOMPARE(run({u"link"_s, u"7"_s, sub}), 0);
    QCOMPARE(run({u"link"_s, u"7"_s, sub}), 0);
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s), 2);
    QCOMPARE(run({u"ls"_s, sub}, &out), 0);
    QCOMPARE(out, u"7\tDoc\tImage\t0\t2024-01-02 03:04:05\t2024-01-02 03:05:05\n"_s);
    // The program itself, as a script runs it: the rows and nothing else (no server notices about the
    // indexes an opening makes sure of).
    QProcess cli;
    cli.start(qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/bin/folioquell-cli"_s,
              conn + QStringList{u"ls"_s, sub});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), out);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()), QString());
    QCOMPARE(run({u"rm-doc"_s, u"7"_s, u"--only-from"_s, sub}), 0);
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s), 1);

    for (const QStringList &args :
         {QStringList{u"ls"_s, u"99"_s}, QStringList{u"mkdir"_s, u"99"_s, u"x"_s},
          QStringList{u"rm-folder"_s, u"99"_s}, QStringList{u"rm-doc"_s, u"99"_s},
          QStringList{u"link"_s, u"7"_s, u"99"_s}, QStringList{u"link"_s, u"99"_s, sub}}) {
        QVERIFY2(run(args, nullptr, &err) != 0, qPrintable(args.join(u' ')));
        QVERIFY(err.contains(u"99"_s));
    }
    QCOMPARE(run({u"rm-doc"_s, u"7"_s}), 0);
    QCOMPARE(CountRowsWhere(*db, u"doc_refs"_s), 0);
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s), 0);
    QCOMPARE(run({u"rm-folder"_s, work}), 0);
    QCOMPARE(CountRowsWhere(*db, u"folders"_s), 0);
}

// link and rm-doc take several documents: each its own transaction, one that fails named and the others done.
void tst_cli_folders::severalDocuments()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    AddFolderRow(*db, 1, -1, u"A"_s);
    AddFolderRow(*db, 2, -1, u"B"_s);
    for (int id : {7, 8, 9})
        AddDocumentRows(*db, id, 1, u"Doc %1"_s.arg(id));
    const QStringList conn = {source.db_type == DataSourceType::Local ? u"--local"_s : u"--connect"_s, source.location};
    QString out, err;
    const auto run = [&](const QStringList &args) {
        out.clear();
        err.clear();
        QTextStream os(&out), es(&err);
        return RunCli(conn + args, os, es);
    };
    QCOMPARE(run({u"link"_s, u"7"_s, u"8"_s, u"2"_s}), 0);
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s, u"folder_id=2"_s), 2);
    QCOMPARE(run({u"link"_s, u"9"_s, u"99"_s, u"8"_s, u"2"_s}), 1);
    QCOMPARE(err, u"99: There is no document with the identifier 99\n1 of 3 failed\n"_s);
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s, u"folder_id=2"_s), 3);
    // Not a number: nothing is done at all.
    QCOMPARE(run({u"rm-doc"_s, u"7"_s, u"x"_s}), 1);
    QCOMPARE(CountRowsWhere(*db, u"doc_refs"_s), 3);

    QCOMPARE(run({u"rm-doc"_s, u"7"_s, u"8"_s, u"--only-from"_s, u"1"_s}), 0);
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s, u"folder_id=1"_s), 1);
    QCOMPARE(CountRowsWhere(*db, u"doc_refs"_s), 3);
    QCOMPARE(run({u"rm-doc"_s, u"7"_s, u"77"_s, u"9"_s}), 1);
    QVERIFY2(err.startsWith(u"77: "_s), qPrintable(err));
    QCOMPARE(QueryColumn(*db->Link(), u"select doc_id from doc_refs"_s), QStringList{u"8"_s});
}

QTEST_GUILESS_MAIN(tst_cli_folders)
#include "tst_cli_folders.moc"
