// Tests of text extraction in the background: an imported document's text is extracted by the
// database's indexer; storing new content drops the old text at once; without an indexer the next
// search extracts what it needs.
#include "core/db/text_table.h"
#include "core/search/search.h"
#include "core/search/text_queue.h"
#include "core/store/content_stored.h"
#include "support/office_fixtures.h"
#include "support/store_test_util.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_text_queue : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;

    // Writes the bytes into the temporary directory and returns the path for import.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private slots:
    void importIsIndexedInTheBackground();
    void searchExtractsWhatIsMissing();
};

void tst_text_queue::importIsIndexedInTheBackground()
{
    TestSource s{u"sqlite"_s, DataSourceType::Local, dir_.filePath(u"bg"_s), {}};
    StoreFixture fx(s);
    // The indexer is started before the import so that it receives the new document.
    xTextIndexer indexer(DataSourceType::Local, s.location);
    xDocTarget target = fx.target(false);
    const int id = AddDocumentFromFile(target, WriteFile(u"memo.docx"_s, fq_office::Docx({u"Osprey nest"_s})),
                                       QString(), kTestFolder);
    // This waits up to 60 seconds for the indexer to finish.
    QVERIFY(indexer.WaitIdle(60000));
    QCOMPARE(QueryValue(fx.link(), u"select status from doc_text where doc_id = %1"_s.arg(id)).toInt(),
             kTextOk);
    QVERIFY(QueryValue(fx.link(), u"select body from doc_text where doc_id = %1"_s.arg(id))
                .toString()
                .contains(u"Osprey nest"_s));
    // Content stored again: the old text goes at once, the new one follows.
    fx.link().Exec(u"update doc_text set body = 'stale' where doc_id = %1"_s.arg(id));
    AnnounceStoredContent(fx.link(), {id});
    QVERIFY(indexer.WaitIdle(60000));
    QVERIFY(QueryValue(fx.link(), u"select body from doc_text where doc_id = %1"_s.arg(id))
                .toString()
                .contains(u"Osprey"_s));
}

void tst_text_queue::searchExtractsWhatIsMissing()
{
    TestSource s{u"sqlite"_s, DataSourceType::Local, dir_.filePath(u"noindexer"_s), {}};
    StoreFixture fx(s);
    xDocTarget target = fx.target(true);
    AddDocumentFromFile(target, WriteFile(u"plan.odt"_s, fq_office::Odt({u"Plover survey"_s})), QString(),
                        kTestFolder);
    // No indexer runs here, so the import stores no text.
    QCOMPARE(fx.count(u"doc_text"_s), 0);
    xSearchOptions o;
    o.word = true;
    o.keyword = u"plover"_s;
    int progress_calls = 0;
    // The search extracts the missing text itself before matching and reports progress at least
    // twice while doing so.
    QCOMPARE(RunSearch(fx.link(), o, {}, [&](int, int) { ++progress_calls; }).size(), 1);
    QVERIFY(progress_calls >= 2);
    // The text extracted by the search stays stored.
    QCOMPARE(fx.count(u"doc_text"_s), 1);
}

QTEST_GUILESS_MAIN(tst_text_queue)
#include "tst_text_queue.moc"
