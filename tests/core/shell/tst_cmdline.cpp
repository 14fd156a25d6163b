// Tests of the desktop program's command line: the hidden-run switch, splitting into file names, and
// rebuilding the one-line command line from argv.
#include "core/shell/cmdline.h"

#include <QTest>

class tst_CmdLine : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void automationSwitch_data();
    void automationSwitch();
    void join_data();
    void join();
    void joinedFilesSplitBack_data();
    void joinedFilesSplitBack();
    void oneArgumentWithQuotedNamesIsSplit();
    void argFiles_data();
    void argFiles();
};

void tst_CmdLine::split_data()
{
    QTest::addColumn<QString>("cmdline");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two names, space inside the first")
        << QStringLiteral("C:\\My Files\\a.doc C:\\b.xls")
        << QStringList{QStringLiteral("C:\\My Files\\a.doc"), QStringLiteral("C:\\b.xls")};
    QTest::newRow("trailing space gives an empty last name")
        << QStringLiteral("C:\\My Files\\a.doc ")
        << QStringList{QStringLiteral("C:\\My Files\\a.doc"), QString()};
    QTest::newRow("quoted name with a space")
        << QStringLiteral("\"C:\\x y\\z.pdf\"") << QStringList{QStringLiteral("C:\\x y\\z.pdf")};
    QTest::newRow("two quoted names")
        << QStringLiteral("\"C:\\x y\\a.doc\" \"C:\\b c\\d.xls\"")
        << QStringList{QStringLiteral("C:\\x y\\a.doc"), QStringLiteral("C:\\b c\\d.xls")};
    QTest::newRow("four-character extensions")
        << QStringLiteral("/home/u/My Report.docx /tmp/x.jpeg")
        << QStringList{QStringLiteral("/home/u/My Report.docx"), QStringLiteral("/tmp/x.jpeg")};
    QTest::newRow("two-character extension does not end a name")
        << QStringLiteral("/tmp/a.ps /tmp/b.pdf") << QStringList{QStringLiteral("/tmp/a.ps /tmp/b.pdf")};
    QTest::newRow("five-character extension does not end a name")
        << QStringLiteral("/tmp/a.xhtml /tmp/b.pdf")
        << QStringList{QStringLiteral("/tmp/a.xhtml /tmp/b.pdf")};
    QTest::newRow("point four places back at the start")
        << QStringLiteral(".abc d") << QStringList{QStringLiteral(".abc"), QStringLiteral("d")};
    QTest::newRow("fewer than five characters before a space")
        << QStringLiteral("a b") << QStringList{QStringLiteral("a b")};
    // The closing quote counts as a character: a quoted name with a four-character extension runs on.
    QTest::newRow("quoted four-character extension")
        << QStringLiteral("\"/tmp/a b.docx\" /tmp/c.pdf")
        << QStringList{QStringLiteral("/tmp/a b.docx /tmp/c.pdf")};
    QTest::newRow("empty command line") << QString() << QStringList{QString()};
    QTest::newRow("only quoted names: each whole")
        << QStringLiteral("\"/tmp/a b.docx\" \"/tmp/README\" \"/tmp/c.pdf\"")
        << QStringList{QStringLiteral("/tmp/a b.docx"), QStringLiteral("/tmp/README"),
                       QStringLiteral("/tmp/c.pdf")};
    QTest::newRow("quoted names with two spaces between: old rule")
        << QStringLiteral("\"/tmp/a.docx\"  \"/tmp/c.pdf\"")
        << QStringList{QStringLiteral("/tmp/a.docx  /tmp/c.pdf")};
}

void tst_CmdLine::split()
{
    QFETCH(QString, cmdline);
    QFETCH(QStringList, names);
    QCOMPARE(SplitArgFiles(cmdline), names);
}

void tst_CmdLine::automationSwitch_data()
{
    QTest::addColumn<QString>("cmdline");
    QTest::addColumn<bool>("found");

    QTest::newRow("upper case") << QStringLiteral("/AUTOMATION") << true;
    QTest::newRow("lower case") << QStringLiteral("/automation") << true;
    QTest::newRow("mixed case inside other text") << QStringLiteral("x.doc /Automation -Embedding") << true;
    QTest::newRow("glued to other text") << QStringLiteral("a/automationb") << true;
    QTest::newRow("shorter word") << QStringLiteral("/AUTOMATIO") << false;
    QTest::newRow("no slash") << QStringLiteral("AUTOMATION") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_CmdLine::automationSwitch()
{
    QFETCH(QString, cmdline);
    QFETCH(bool, found);
    QCOMPARE(HasAutomationSwitch(cmdline), found);
}

void tst_CmdLine::join_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("cmdline");

    QTest::newRow("no arguments") << QStringList{} << QString();
    QTest::newRow("plain arguments") << QStringList{QStringLiteral("/tmp/a.doc"),
                                                    QStringLiteral("/AUTOMATION")}
                                     << QStringLiteral("/tmp/a.doc /AUTOMATION");
    QTest::newRow("argument with a space")
        << QStringList{QStringLiteral("/home/u/My Docs/a.pdf"), QStringLiteral("b.xls")}
        << QStringLiteral("\"/home/u/My Docs/a.pdf\" b.xls");
}

void tst_CmdLine::join()
{
    QFETCH(QStringList, args);
    QFETCH(QString, cmdline);
    QCOMPARE(JoinCommandLine(args), cmdline);
}

// What a file manager's "Open with" hands over: one argument per file, whatever the name.
void tst_CmdLine::joinedFilesSplitBack_data()
{
    QTest::addColumn<QStringList>("files");

    QTest::newRow("names with spaces and extensions")
        << QStringList{QStringLiteral("/home/u/My Docs/report.doc"), QStringLiteral("/tmp/scan 1.jpg"),
                       QStringLiteral("/tmp/plain.docx"), QStringLiteral("/tmp/last.pdf")};
    QTest::newRow("points inside one name")
        << QStringList{QStringLiteral("/home/u/Minutes 14.06.2024 club.odt")};
    QTest::newRow("three PDFs, one with a space")
        << QStringList{QStringLiteral("/home/u/a.pdf"), QStringLiteral("/home/u/Tax 2024.pdf"),
                       QStringLiteral("/home/u/c.pdf")};
    QTest::newRow("quoted four-character extension before another name")
        << QStringList{QStringLiteral("/tmp/a b.docx"), QStringLiteral("/tmp/c.pdf")};
    QTest::newRow("names without an extension") << QStringList{
        QStringLiteral("/tmp/README"), QStringLiteral("/tmp/notes"), QStringLiteral("/tmp/x.pdf")};
    QTest::newRow("short and long extensions") << QStringList{
        QStringLiteral("/tmp/a.ps"), QStringLiteral("/tmp/b.xhtml"), QStringLiteral("/tmp/c d.gz")};
    QTest::newRow("point in a folder name")
        << QStringList{QStringLiteral("/srv/photos.bmp/my scan"), QStringLiteral("/srv/x.tiff")};
}

void tst_CmdLine::joinedFilesSplitBack()
{
    QFETCH(QStringList, files);
    QCOMPARE(SplitArgFiles(JoinCommandLine(files)), files);
}

// A single argument that carries several quoted names (as a one-text command line does) is still split.
void tst_CmdLine::oneArgumentWithQuotedNamesIsSplit()
{
    const QString arg = QStringLiteral("\"/tmp/x y/a.doc\" \"/tmp/b.xls\"");
    QCOMPARE(SplitArgFiles(JoinCommandLine({arg})),
             (QStringList{QStringLiteral("/tmp/x y/a.doc"), QStringLiteral("/tmp/b.xls")}));
}

void tst_CmdLine::argFiles_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("files");
    const QString minutes = QStringLiteral("/home/u/Minutes 14.06.2024 club.odt");
    // A file manager hands each name over as one argument, whatever dots and blanks it holds.
    QTest::newRow("one name with dots and blanks") << QStringList{minutes} << QStringList{minutes};
    QTest::newRow("several names") << QStringList{minutes, QStringLiteral("/tmp/a b.ps"),
                                                  QStringLiteral("/tmp/c")}
                                   << QStringList{minutes, QStringLiteral("/tmp/a b.ps"),
                                                  QStringLiteral("/tmp/c")};
    QTest::newRow("one argument holding quoted names")
        << QStringList{QStringLiteral("\"/tmp/x y.doc\" \"/tmp/z.pdf\"")}
        << QStringList{QStringLiteral("/tmp/x y.doc"), QStringLiteral("/tmp/z.pdf")};
    QTest::newRow("hidden run and empty arguments name no file")
        << QStringList{QStringLiteral("/automation"), QString()} << QStringList{};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void tst_CmdLine::argFiles()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, files);
    QCOMPARE(ArgFiles(args), files);
}

QTEST_GUILESS_MAIN(tst_CmdLine)
#include "tst_cmdline.moc"
