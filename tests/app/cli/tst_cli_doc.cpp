// Tests of folioquell-cli's manual page and bash completion against what --help prints: every command and
// option --help lists is in the manual page, and bash completes them (run in a real bash).
#include "app/cli/cli.h"
#include "app/cli/cli_doc.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The help texts come from RunCli called inside this process, and the manual page and completion
// script come from CliManPage and CliBashCompletion. Only completion starts a separate bash
// process.
class tst_CliDoc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void manPageListsEveryHelpCommand();
    void manPageListsEveryCommandOption_data();
    void manPageListsEveryCommandOption();
    void manPageListsGlobalOptions();
    void completion_data();
    void completion();

private:
    // dir_ holds the completion script that initTestCase writes once, and completion_file_ is its
    // path; every completion row sources that same file.
    QTemporaryDir dir_;
    QString completion_file_;
};

namespace {

QString Help(const QStringList &args)
{
    // Help returns only the standard output. A nonzero status only logs a warning, so the caller's
    // comparison then fails on whatever text was captured.
    QString out_text;
    QString err_text;
    QTextStream out(&out_text);
    QTextStream err(&err_text);
    const int status = RunCli(args, out, err);
    if (status != 0)
        qWarning() << "folioquell-cli" << args << "exited with" << status << err_text;
    return out_text;
}

// The first word of each indented line of a help section ("Commands:", "Options:").
QStringList SectionWords(const QString &help, const QString &section)
{
    // Scanning starts after the line equal to section and stops at the first line without a
    // two-space indent, including a blank line. If the heading is missing, the result is empty.
    // For example, "  -h, --help  Show help" yields "-h": the line is trimmed, cut at the first
    // space to "-h,", and the comma is removed.
    QStringList words;
    bool inside = false;
    for (const QString &line : help.split(u'\n')) {
        if (line == section) {
            inside = true;
            continue;
        }
        if (!inside)
            continue;
        if (!line.startsWith(u"  "_s))
            break;
        words.append(line.trimmed().section(u' ', 0, 0).remove(u','));
    }
    return words;
}

// How roff writes a word in bold.
QString RoffBold(const QString &word)
{
    // For example, "--no-compress" becomes \fB\-\-no\-compress\fR, because roff escapes each
    // hyphen inside bold. The copy lets replace work on a const reference.
    return u"\\fB"_s + QString(word).replace(u'-', u"\\-"_s) + u"\\fR"_s;
}

} // namespace

void tst_CliDoc::initTestCase()
{
    QVERIFY(dir_.isValid());
    completion_file_ = dir_.filePath(u"folioquell-cli"_s);
    QFile f(completion_file_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is closed when f goes out of scope at the end of initTestCase, before any
    // completion row sources it.
    f.write(CliBashCompletion().toUtf8());
}

void tst_CliDoc::manPageListsEveryHelpCommand()
{
    const QStringList commands = SectionWords(Help({u"--help"_s}), u"Commands:"_s);
    QVERIFY(!commands.isEmpty());
    // The fixed version and date must show up in the .TH line, with the hyphens of the date
    // escaped.
    const QString man = CliManPage(u"9.8.7"_s, u"2024-01-02"_s);
    QVERIFY(man.startsWith(u".\\\""_s));
    QVERIFY(man.contains(u".TH FOLIOQUELL\\-CLI 1 \"2024\\-01\\-02\" \"Folioquell 9.8.7\""_s));
    // Each .SS heading starts with a quoted command name that ends at a space or a quote. Its
    // escaped hyphens are turned back into plain ones so the names can be compared with the --help
    // text.
    static const QRegularExpression heading(u"^\\.SS \"([^ \"]+)"_s, QRegularExpression::MultilineOption);
    QStringList in_man;
    for (auto it = heading.globalMatch(man); it.hasNext();)
        in_man.append(it.next().captured(1).replace(u"\\-"_s, u"-"_s));
    // The same commands in the same order: nothing missing and nothing that --help does not know.
    QCOMPARE(in_man, commands);
}

void tst_CliDoc::manPageListsEveryCommandOption_data()
{
    QTest::addColumn<QString>("command");
    for (const xCliCommand &c : CliCommands())
        QTest::newRow(qPrintable(c.name)) << c.name;
}

void tst_CliDoc::manPageListsEveryCommandOption()
{
    QFETCH(QString, command);
    const QString man = CliManPage(u"1"_s, u"2024-01-02"_s);
    // The command's section runs from its .SS heading up to the next .SS. For the last command
    // there is no next .SS, so the section ends at the following .SH.
    const qsizetype start = man.indexOf(u".SS \""_s + QString(command).replace(u'-', u"\\-"_s));
    QVERIFY(start >= 0);
    qsizetype end = man.indexOf(u".SS "_s, start + 1);
    if (end < 0)
        end = man.indexOf(u".SH "_s, start);
    const QString section = man.mid(start, end - start);
    const QString help = Help({command, u"--help"_s});
    const QStringList options = SectionWords(help, u"Options:"_s);
    const xCliCommand *found = nullptr;
    for (const xCliCommand &c : CliCommands())
        if (c.name == command)
            found = &c;
    QVERIFY(found);
    // The number of options in the command's --help must equal the number in its xCliCommand, and
    // each listed option must appear in bold in the manual section.
    QCOMPARE(options.size(), found->options.size());
    for (const QString &option : options)
        QVERIFY2(section.contains(RoffBold(option)), qPrintable(option));
}

void tst_CliDoc::manPageListsGlobalOptions()
{
    const QString man = CliManPage(u"1"_s, u"2024-01-02"_s);
    // The text between ".SH OPTIONS" and the next ".SH" heading.
    const QString options = man.section(u".SH OPTIONS"_s, 1).section(u".SH "_s, 0, 0);
    // The short and long help and version switches are checked in addition to what the global
    // Options section lists.
    for (const QString &option : SectionWords(Help({u"--help"_s}), u"Options:"_s) +
                                     QStringList{u"-h"_s, u"--help"_s, u"-V"_s, u"--version"_s})
        QVERIFY2(options.contains(RoffBold(option)), qPrintable(option));
}

void tst_CliDoc::completion_data()
{
    QTest::addColumn<QStringList>("words"); // after the program's name; the last is the word being completed
    QTest::addColumn<QStringList>("expected");

    QStringList all;
    for (const xCliCommand &c : CliCommands())
        all.append(c.name);
    all.sort();
    // A single empty word means completing from nothing. The names are sorted because completion()
    // sorts what bash prints before comparing.
    QTest::newRow("every command") << QStringList{QString()} << all;
    QTest::newRow("commands after the connection options")
        << QStringList{u"--local"_s, u"db"_s, u"i"_s} << QStringList{u"import"_s, u"info"_s};
    QTest::newRow("global options") << QStringList{u"--"_s}
                                    << QStringList{u"--connect"_s, u"--help"_s, u"--local"_s, u"--version"_s};
    QTest::newRow("a command's options")
        << QStringList{u"import"_s, u"--"_s}
        << QStringList{u"--compress"_s,    u"--connect"_s, u"--folder"_s,    u"--help"_s, u"--local"_s,
                       u"--no-compress"_s, u"--notes"_s,   u"--recursive"_s, u"--types"_s};
    // The work folder holds the folder "sub" and the file "a file.pdf", so only "sub" is offered
    // after --local.
    QTest::newRow("folders for --local") << QStringList{u"--local"_s, QString()} << QStringList{u"sub"_s};
    QTest::newRow("folders for --local after the command")
        << QStringList{u"ls"_s, u"--local"_s, QString()} << QStringList{u"sub"_s};
    QTest::newRow("no words for an id")
        << QStringList{u"import"_s, u"--folder"_s, QString()} << QStringList{};
    QTest::newRow("files to import") << QStringList{u"import"_s, u"--folder"_s, u"3"_s, QString()}
                                     << QStringList{u"a file.pdf"_s, u"sub"_s};
    QTest::newRow("more files to import")
        << QStringList{u"import"_s, u"--folder"_s, u"3"_s, u"x.pdf"_s, u"a"_s}
        << QStringList{u"a file.pdf"_s};
    QTest::newRow("an id before the path") << QStringList{u"export"_s, QString()} << QStringList{};
    QTest::newRow("the path after the id")
        << QStringList{u"export"_s, u"5"_s, QString()} << QStringList{u"a file.pdf"_s, u"sub"_s};
    // "-1" must count as the argument of mkdir, not as an option, so the word after it gets no
    // completions.
    QTest::newRow("negative number is an argument")
        << QStringList{u"mkdir"_s, u"-1"_s, QString()} << QStringList{};
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s, QString()} << QStringList{};
}

void tst_CliDoc::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    const QString bash = QStandardPaths::findExecutable(u"bash"_s);
    QVERIFY2(!bash.isEmpty(), "bash is not installed");

    // A folder with one sub-folder and one file to complete names from.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(u"sub"_s));
    QFile file(work.filePath(u"a file.pdf"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QProcess p;
    // Completions of file and folder names are taken from the temporary folder, which is the
    // working directory.
    p.setWorkingDirectory(work.path());
    // "$1" is the completion file and is shifted off; COMP_WORDS becomes the program name followed
    // by the words. COMP_CWORD=$# then points at the last word. For example, words {import, --}
    // give $#=2, COMP_WORDS=(folioquell-cli import --) and COMP_CWORD=2, which selects "--".
    const QString script = u"source \"$1\"; shift; COMP_WORDS=(folioquell-cli \"$@\"); COMP_CWORD=$#; "_s
                           u"_folioquell_cli; printf '%s\\n' \"${COMPREPLY[@]}\""_s;
    p.start(bash, QStringList{u"--norc"_s, u"-c"_s, script, u"bash"_s, completion_file_} + words);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // Anything on standard error, such as a bash error from the script, fails the row.
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    // With COMPREPLY empty, printf still prints one bare newline, and SkipEmptyParts drops it, so
    // rows that expect nothing can match.
    QStringList got = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    got.sort();
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(tst_CliDoc)
#include "tst_cli_doc.moc"
