// Tests of the desktop program's command line: the hidden-run switch as a whole argument, --help and
// --version, splitting into file names.
#include "core/shell/cmdline.h"

#include <QTest>

// Checks, row by row, how the desktop command line is turned into switches and file names. Each
// *_data slot builds a table of inputs and expected results, and its partner slot fetches one row
// at a time and compares. SplitArgFiles is tested on cutting one string into names: by spaces
// after short extensions, or at the quotes. HasAutomationSwitch must match only a whole argument.
// ParseDesktopCommandLine is tested for its help, version, files and error fields. ArgFiles is
// tested on turning a list of arguments into names. No row depends on another, and nothing is
// shared between slots.
class tst_CmdLine : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void automationSwitch_data();
    void automationSwitch();
    void options_data();
    void options();
    void argFiles_data();
    void argFiles();
};

// The rows expect a space to end a name only when a point stands four or five places before it,
// which means a three- or four-character extension. In "C:\My Files\a.doc C:\b.xls", the space
// after "C:\My" has no point behind it, so it stays inside the name. The space after "a.doc" has
// the point four places back, so the first name ends there.
void tst_CmdLine::split_data()
{
    QTest::addColumn<QString>("cmdline");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two names, space inside the first")
        << QStringLiteral("C:\\My Files\\a.doc C:\\b.xls")
        << QStringList{QStringLiteral("C:\\My Files\\a.doc"), QStringLiteral("C:\\b.xls")};
    // The extension rule also fires on a final space, so the list ends with an empty name rather
    // than dropping it.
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
    // The point here is three places back (".ps") or, in the next row, six (".xhtml"), so no space
    // qualifies and the whole line is one name.
    QTest::newRow("two-character extension does not end a name")
        << QStringLiteral("/tmp/a.ps /tmp/b.pdf") << QStringList{QStringLiteral("/tmp/a.ps /tmp/b.pdf")};
    QTest::newRow("five-character extension does not end a name")
        << QStringLiteral("/tmp/a.xhtml /tmp/b.pdf")
        << QStringList{QStringLiteral("/tmp/a.xhtml /tmp/b.pdf")};
    // The point may sit at index 0. Here the space is at index 4, so the point is four places back
    // and the line splits into ".abc" and "d".
    QTest::newRow("point four places back at the start")
        << QStringLiteral(".abc d") << QStringList{QStringLiteral(".abc"), QStringLiteral("d")};
    QTest::newRow("fewer than five characters before a space")
        << QStringLiteral("a b") << QStringList{QStringLiteral("a b")};
    // The closing quote counts as a character: a quoted name with a four-character extension runs on.
    QTest::newRow("quoted four-character extension")
        << QStringLiteral("\"/tmp/a b.docx\" /tmp/c.pdf")
        << QStringList{QStringLiteral("/tmp/a b.docx /tmp/c.pdf")};
    // An empty line gives a list holding one empty name, not an empty list.
    QTest::newRow("empty command line") << QString() << QStringList{QString()};
    // A line made only of quoted names, separated by single spaces, is cut at the quotes, whatever
    // each name's extension. This includes none (README) and four characters (.docx).
    QTest::newRow("only quoted names: each whole")
        << QStringLiteral("\"/tmp/a b.docx\" \"/tmp/README\" \"/tmp/c.pdf\"")
        << QStringList{QStringLiteral("/tmp/a b.docx"), QStringLiteral("/tmp/README"),
                       QStringLiteral("/tmp/c.pdf")};
    // A second space between the quotes stops the quoted-name rule. The extension rule then finds
    // no qualifying space, so only the quotes are removed and both spaces stay.
    QTest::newRow("quoted names with two spaces between: old rule")
        << QStringLiteral("\"/tmp/a.docx\"  \"/tmp/c.pdf\"")
        << QStringList{QStringLiteral("/tmp/a.docx  /tmp/c.pdf")};
}

void tst_CmdLine::split()
{
    QFETCH(QString, cmdline);
    QFETCH(QStringList, names);
    // The comparison is on the whole list, so order, count and empty entries must all match.
    QCOMPARE(SplitArgFiles(cmdline), names);
}

// Only an argument equal to "/automation", in any mix of letter case, counts. A longer or shorter
// word, a missing slash or the word inside a path does not.
void tst_CmdLine::automationSwitch_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("found");

    QTest::newRow("upper case") << QStringList{QStringLiteral("/AUTOMATION")} << true;
    QTest::newRow("lower case") << QStringList{QStringLiteral("/automation")} << true;
    QTest::newRow("mixed case among other arguments")
        << QStringList{QStringLiteral("x.doc"), QStringLiteral("/Automation"), QStringLiteral("-Embedding")}
        << true;
    // A path that holds the word is a file to import, never a hidden run.
    QTest::newRow("inside a path") << QStringList{QStringLiteral("/home/u/Automation/offer.pdf")} << false;
    QTest::newRow("glued to other text") << QStringList{QStringLiteral("a/automationb")} << false;
    QTest::newRow("shorter word") << QStringList{QStringLiteral("/AUTOMATIO")} << false;
    QTest::newRow("no slash") << QStringList{QStringLiteral("AUTOMATION")} << false;
    // Arguments after "--" are names, so even an exact switch there is not seen.
    QTest::newRow("after --") << QStringList{QStringLiteral("--"), QStringLiteral("/AUTOMATION")} << false;
    QTest::newRow("none") << QStringList{} << false;
}

void tst_CmdLine::automationSwitch()
{
    QFETCH(QStringList, args);
    QFETCH(bool, found);
    QCOMPARE(HasAutomationSwitch(args), found);
}

// Each row gives the parser's expected help and version flags, the file list, and whether an error
// message is set.
void tst_CmdLine::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("error");

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true << false << QStringList{}
                            << false;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << true << false << QStringList{} << false;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << false << true << QStringList{}
                               << false;
    // "--" ends option handling, so "--version" after it is kept as a file name and sets no flag.
    QTest::newRow("a file named --version after --")
        << QStringList{QStringLiteral("--"), QStringLiteral("--version")} << false << false
        << QStringList{QStringLiteral("--version")} << false;
    // An unknown option sets the error, yet later arguments are still collected as files.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate"),
                                                   QStringLiteral("/tmp/a.pdf")}
                                    << false << false << QStringList{QStringLiteral("/tmp/a.pdf")} << true;
    QTest::newRow("a lone hyphen is a name")
        << QStringList{QStringLiteral("-")} << false << false << QStringList{QStringLiteral("-")} << false;
}

void tst_CmdLine::options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, help);
    QFETCH(bool, version);
    QFETCH(QStringList, files);
    QFETCH(bool, error);
    const xDesktopCommandLine cl = ParseDesktopCommandLine(args);
    QCOMPARE(cl.help, help);
    QCOMPARE(cl.version, version);
    QCOMPARE(cl.files, files);
    // The error is a message string; the rows only say whether it is empty.
    QCOMPARE(!cl.error.isEmpty(), error);
    // No row passes the hidden-run switch, so this field must stay false for every row.
    QVERIFY(!cl.automation);
}

// Unlike SplitArgFiles, each argument here is one name as it stands, dots and blanks included.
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
    // An argument made only of quoted names is still cut into its names, following the quoted-name
    // rule shown in split_data.
    QTest::newRow("one argument holding quoted names")
        << QStringList{QStringLiteral("\"/tmp/x y.doc\" \"/tmp/z.pdf\"")}
        << QStringList{QStringLiteral("/tmp/x y.doc"), QStringLiteral("/tmp/z.pdf")};
    // The switch itself and empty arguments are dropped, so no file remains.
    QTest::newRow("hidden run and empty arguments name no file")
        << QStringList{QStringLiteral("/automation"), QString()} << QStringList{};
    // A path that merely contains "/Automation/" is not the switch, so it stays a file.
    QTest::newRow("a folder named Automation") << QStringList{QStringLiteral("/home/u/Automation/offer.pdf")}
                                               << QStringList{QStringLiteral("/home/u/Automation/offer.pdf")};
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
