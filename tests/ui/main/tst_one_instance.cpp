// The desktop program as one instance, run as a user runs it: a second start with three PDFs (one in a
// folder named "Automation") while a window runs hands them over and ends, and the running window imports
// them into the folder it asks for; a setting the program changes survives a kill, the layout waits for
// the exit; a command's setting is in the file before the window closes.
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/shell/instance_link.h"
#include "core/shell/lang.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/main_window_fixture.h"
#include "support/pdf_fixture.h"
#include "ui/folders/dts_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A home of the child's own: settings, data and a private runtime folder.
struct ChildHome
{
    QTemporaryDir dir;
    ChildHome()
    {
        QDir().mkpath(Runtime());
        QFile::setPermissions(Runtime(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString Runtime() const { return dir.filePath(u"run"_s); }
    QString Settings() const { return dir.filePath(u"config/Marlquent/PVX.conf"_s); }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, dir.path());
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_STATE_HOME"_s, dir.filePath(u"state"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, Runtime());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        return env;
    }
    void WriteSettings(const QByteArray &text) const
    {
        QDir().mkpath(QFileInfo(Settings()).absolutePath());
        QFile f(Settings());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(Settings()));
        f.write(text);
    }
};

QString ProgramPath()
{
    return qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/bin/folioquell"_s;
}

} // namespace

class TestOneInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        SetLangPath(QString());
    }
    void init()
    {
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }

    void secondStartHandsFilesToRunningWindow();
    void settingSurvivesKill();
    void commandSettingWrittenBeforeClose();
};

void TestOneInstance::secondStartHandsFilesToRunningWindow()
{
    ChildHome home;
    QTemporaryDir db;
    xRegValues settings;
    auto form = NewMainWindow(settings, db.path());
    // The running window answers on the socket of the child's settings, as the first start would.
    qputenv("XDG_RUNTIME_DIR", home.Runtime().toUtf8());
    xInstanceLink link(home.Settings());
    QVERIFY(link.Claim());
    connect(&link, &xInstanceLink::FilesHandedOver, form.get(), &Tmain_form::OpenHandedFiles);
    form->show();
    QTRY_VERIFY(form->workspace().db().IsOpen());
    const int inbox = CreateFolderRecord(form->workspace().db(), kRootFolderId, u"Inbox"_s);
    form->LoadFolderTree();

    QTemporaryDir files;
    QDir().mkpath(files.filePath(u"Automation"_s));
    const QStringList pdfs{files.filePath(u"Automation/offer.pdf"_s), files.filePath(u"Tax 2024.pdf"_s),
                           files.filePath(u"c.pdf"_s)};
    for (const QString &pdf : pdfs)
        WriteColourPagePdf(pdf, Qt::darkCyan);

    // The folder chooser of the running window: Inbox.
    QString prompt;
    QTimer chooser_timer;
    connect(&chooser_timer, &QTimer::timeout, &chooser_timer, [&] {
        if (auto *chooser = qobject_cast<Tdts_form *>(QApplication::activeModalWidget())) {
            prompt = chooser->Prompt();
            chooser->tree_nav->setCurrentItem(FindFolderNode(chooser->tree_nav, inbox));
            chooser->accept();
        }
    });
    chooser_timer.start(10);

    QProcess second;
    second.setProcessEnvironment(home.Environment());
    second.start(ProgramPath(), pdfs);
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(ListFolderDocuments(form->workspace().db(), inbox).size(), 3, 30000);
    chooser_timer.stop();
    QVERIFY2(prompt.contains(u"3"_s) && prompt.contains(u"offer.pdf"_s), qPrintable(prompt));
    QStringList names;
    for (const xDocListRow &row : ListFolderDocuments(form->workspace().db(), inbox))
        names.append(row.name);
    names.sort();
    QCOMPARE(names, (QStringList{u"Tax 2024"_s, u"c"_s, u"offer"_s}));
    // The window shows where they went.
    QTRY_COMPARE(form->folders().SelectedFolder(), inbox);
    QVERIFY(MsgBox::Recorded().isEmpty());
}

// The program stores the local database's place when it first opens it: that reaches the file at once,
// so a kill right after loses nothing; the window's layout is recorded only when it closes.
void TestOneInstance::settingSurvivesKill()
{
    ChildHome home;
    home.WriteSettings("[General]\nfirst_start=0\n");
    QProcess run;
    run.setProcessEnvironment(home.Environment());
    run.start(ProgramPath(), {});
    QVERIFY(run.waitForStarted());
    const auto stored_path = [&] {
        xRegValues now(home.Settings());
        now.Load();
        return now.AsString(u"db_path"_s);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!stored_path().isEmpty(), 30000);
    ::kill(pid_t(run.processId()), SIGKILL);
    QVERIFY(run.waitForFinished(10000));

    xRegValues next(home.Settings());
    next.Load();
    QVERIFY(QFileInfo(next.AsString(u"db_path"_s)).isDir());
    QVERIFY(!next.AsBoolean(u"first_start"_s));
    QVERIFY(!next.IsStored(u"win_left"_s));
}

void TestOneInstance::commandSettingWrittenBeforeClose()
{
    QTemporaryDir db;
    xRegValues settings;
    auto form = NewMainWindow(settings, db.path());
    settings.SetWriteThrough(true);
    form->actions().Details1->trigger();
    form->actions().ButtonCaptions1->trigger();
    xRegValues file;
    file.Load();
    QCOMPARE(file.AsInteger(u"ViewStyle"_s), 3);
    QCOMPARE(file.AsInteger(u"ButtonCaps"_s), settings.AsInteger(u"ButtonCaps"_s));
    QVERIFY(file.IsStored(u"ButtonCaps"_s));
}

QTEST_MAIN(TestOneInstance)
#include "tst_one_instance.moc"
