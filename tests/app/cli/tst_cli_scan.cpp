// Tests of folioquell-cli's scanning commands run as a process with SANE's test backend: devices, one page
// as an image document, feeder pages as one PDF document, and the refusals of bad options.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

#include "support/cli_process.h"
#include "support/sane_test_env.h"

using namespace Qt::StringLiterals;

// Qt Test runs the slots in their declared order, so the slots share one database and folder made
// once by initTestCase: onePage and feederToPdf each store a scan there, and refusalsStoreNothing,
// which runs last, counts what they left.
class tst_cli_scan : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;
    // Path of the local database under home_, set by initTestCase before any other slot runs.
    QString db_;
    // Identifier printed by mkdir for the folder every scan goes into and that
    // refusalsStoreNothing lists.
    QString folder_;

    // args is taken by value so it can be extended here; prepending db_ and then "--local" puts
    // "--local" first, e.g. Run({"ls", "5"}) runs with {"--local", db_, "ls", "5"}.
    CliResult Run(QStringList args)
    {
        args.prepend(db_);
        args.prepend(u"--local"_s);
        return RunCliProcess(home_, args);
    }

private slots:
    void initTestCase();
    void devices();
    void onePage();
    void feederToPdf();
    void refusals_data();
    void refusals();
    void refusalsStoreNothing();
};

void tst_cli_scan::initTestCase()
{
    // The command line inherits the private SANE configuration through its environment.
    QVERIFY(UseSaneTestBackend(home_.filePath(u"sane"_s)));
    db_ = home_.filePath(u"db"_s);
    QCOMPARE(Run({u"create-db"_s}).status, 0);
    const CliResult r = Run({u"mkdir"_s, u"0"_s, u"Scans"_s});
    QCOMPARE(r.status, 0);
    // mkdir prints the new folder's identifier followed by a newline; trimmed keeps only the
    // identifier.
    folder_ = r.out.trimmed();
}

void tst_cli_scan::devices()
{
    // Called without "--local" and a database, since listing devices is given none.
    const CliResult r = RunCliProcess(home_, {u"devices"_s});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.trimmed().split(u'\n');
    // With the test backend from initTestCase two devices are expected, one per line, each
    // starting with the device name and a tab.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(u"test:0\t"_s));
    QVERIFY(lines[1].startsWith(u"test:1\t"_s));
    QVERIFY(lines[1].endsWith(u"\tvirtual device"_s));
}

void tst_cli_scan::onePage()
{
    // test:0 gives one page, stored as an image document; the identifier is the only thing on
    // stdout.
    CliResult r = Run({u"scan"_s, u"--folder"_s, folder_, u"--name"_s, u"Receipt"_s, u"--device"_s,
                       u"test:0"_s, u"--resolution"_s, u"75"_s, u"--mode"_s, u"Gray"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QString id = r.out.trimmed();
    QVERIFY(id.toInt() > 0);
    r = Run({u"show"_s, id});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(u"Class name: PVX.Image.1\n"_s), qPrintable(r.out));
    QVERIFY(r.out.contains(u"Compressed: 0\n"_s));
    QVERIFY(r.out.contains(u"doc_name: Receipt\n"_s));
    QVERIFY(r.out.contains(u"doc_type: Image\n"_s));
    QVERIFY(r.out.contains(u"Folders: "_s + folder_ + u'\n'));
}

void tst_cli_scan::feederToPdf()
{
    // Three feeder pages from test:1 go into one PDF document, and stderr is expected to report
    // each page as scanned.
    CliResult r = Run({u"scan"_s, u"--folder"_s, folder_, u"--name"_s, u"Contract"_s, u"--device"_s,
                       u"test:1"_s, u"--resolution"_s, u"50"_s, u"--pdf"_s, u"--pages"_s, u"3"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.err.count(u"scanned"_s), 3);
    const QString id = r.out.trimmed();
    const QString file = home_.filePath(u"contract.pdf"_s);
    r = Run({u"export"_s, id, file});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The exported file is read back with Poppler; its page count must equal the --pages value.
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(file);
    QVERIFY(pdf);
    QCOMPARE(pdf->numPages(), 3);
}

void tst_cli_scan::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // In each row, message is text that stderr must contain, mostly the option or values the
    // refusal names; with no --device, both test devices are listed.
    QTest::newRow("no name") << QStringList{u"--device"_s, u"test:0"_s} << u"--name"_s;
    QTest::newRow("two scanners") << QStringList{u"--name"_s, u"x"_s} << u"test:0, test:1"_s;
    QTest::newRow("unknown mode") << QStringList{u"--name"_s, u"x"_s, u"--mode"_s, u"Sepia"_s} << u"--mode"_s;
    QTest::newRow("pages without pdf")
        << QStringList{u"--name"_s, u"x"_s, u"--pages"_s, u"2"_s} << u"--pdf"_s;
    QTest::newRow("unknown source") << QStringList{u"--name"_s, u"x"_s,        u"--device"_s,
                                                   u"test:0"_s, u"--source"_s, u"Tray"_s}
                                    << u"Flatbed"_s;
    QTest::newRow("unknown device") << QStringList{u"--name"_s, u"x"_s, u"--device"_s, u"test:9"_s}
                                    << u"test:9"_s;
}

void tst_cli_scan::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Every row starts with scan --folder folder_ before its own arguments, and must exit with
    // status 1.
    const CliResult r = Run(QStringList{u"scan"_s, u"--folder"_s, folder_} + args);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void tst_cli_scan::refusalsStoreNothing()
{
    QCOMPARE(Run({u"ls"_s, folder_}).out.count(u'\n'), 2); // the two scans above, nothing more
}

QTEST_GUILESS_MAIN(tst_cli_scan)
#include "tst_cli_scan.moc"
