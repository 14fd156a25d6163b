// Entry point of the desktop program: checks the SQLite driver, creates the windows, handles the command line
// (files to import, or "/AUTOMATION" for a hidden run) and the first-start wizard, then runs the event loop.
#include "core/shell/cmdline.h"
#include "core/shell/errors.h"
#include "core/shell/instance_link.h"
#include "core/shell/lang.h"
#include "core/shell/log.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "ui/main/app_windows.h"
#include "ui/main/main_form.h"
#include "ui/main/startup.h"
#include "ui/shell/message_box.h"
#include "ui/shell/splash_form.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QSqlDatabase>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A hidden run ("/AUTOMATION") has nobody to answer a window: it never waits on one.
bool g_hidden_run = false;

int Run(QApplication &app)
{
    // 1. Without Qt's SQLite driver no database can be opened at all.
    if (!QSqlDatabase::isDriverAvailable(u"QSQLITE"_s)) {
        MsgBox::Warning(nullptr, u"Warning!"_s,
                        u"Qt SQLite driver (QSQLITE) not installed.\n"
                        u"Please install it from your distribution (package libqt6sql6-sqlite).\n"
                        u"Program will be terminated."_s);
        return 0;
    }

    // 4. The hidden run, or the splash while the windows are made.
    QStringList args = app.arguments();
    if (!args.isEmpty())
        args.removeFirst();
    const xDesktopCommandLine cl = ParseDesktopCommandLine(args);
    if (!cl.error.isEmpty()) {
        fprintf(stderr, "folioquell: %s\n%s\n", qPrintable(cl.error),
                qPrintable(QCoreApplication::translate("cmdline", "Try 'folioquell --help'.")));
        return 2;
    }
    const bool automation = cl.automation;
    g_hidden_run = automation;
    if (automation)
        MsgBox::SetUnattended(true); // a question answers itself with its default; nothing waits

    // One window per user and settings: a later start hands its files to the running one and ends. A
    // hidden run works on its own and is never reached by a later start.
    std::unique_ptr<xInstanceLink> link;
    if (!automation) {
        link = std::make_unique<xInstanceLink>(xRegValues::DefaultFilePath());
        if (!link->Claim()) {
            QStringList files;
            for (const QString &f : cl.files)
                files.append(QFileInfo(f).absoluteFilePath());
            if (link->HandOver(files, 10000))
                return 0;
            // The running one does not answer (or has just ended): this start goes on by itself.
            if (!link->Claim())
                fprintf(stderr, "folioquell: %s\n",
                        qPrintable(QCoreApplication::translate(
                            "main",
                            "the running Folioquell does not answer; this start opens a window of its own")));
        }
    }

    xRegValues settings;
    settings.Load();
    // What the user chooses is written at once, so a crash or a kill loses none of it; the layout is
    // recorded when the window closes.
    settings.SetWriteThrough(true);
    SetLangPath(FindLanguageFile());
    // A broken language file is refused once, here, and the built-in texts are used.
    if (const QString problem = LanguageFileProblem(); !problem.isEmpty()) {
        if (automation)
            fprintf(stderr, "folioquell: %s\n", qPrintable(problem));
        else
            MsgBox::Warning(nullptr, u"Folioquell"_s, problem);
    }

    std::unique_ptr<Tsplash> splash;
    if (!automation) {
        splash = std::make_unique<Tsplash>();
        splash->ShowNow();
    }
    Tmain_form main_form(settings, automation);
    if (automation)
        main_form.OpenDatabase();

    // 5. Every other window, once, for the whole run.
    main_form.AdoptWindows(std::make_unique<AppWindows>());
    LogLine(u"wait_f form created"_s);

    // 6., 7.
    main_form.setWindowTitle(u"Folioquell"_s);
    splash.reset();

    // Later starts hand their files to this window from now on (the start-up dialogs included: the files
    // wait until they are closed).
    if (link)
        QObject::connect(link.get(), &xInstanceLink::FilesHandedOver, &main_form,
                         &Tmain_form::OpenHandedFiles);

    // 8. Files named on the command line, or 9. the first-start wizard.
    if (!cl.files.isEmpty() && !automation)
        ImportArgFiles(main_form, cl.files);
    else if (!automation)
        RunFirstStartWizard(main_form); // a modal wizard would wait for ever in a hidden run

    // 10. The event loop. A hidden run has no window and nothing that could end a loop, so it ends here
    // instead of staying behind as an invisible process.
    if (automation)
        return 0;
    main_form.show();
    // FOLIOQUELL_SELECT_DOCUMENT=<id>: the document is selected in the restored folder once the window is
    // up, so a screenshot can show its preview.
    if (const int doc_id = qEnvironmentVariableIntValue("FOLIOQUELL_SELECT_DOCUMENT"); doc_id > 0)
        QTimer::singleShot(1000, &main_form, [&main_form, doc_id] { main_form.SelectDocumentById(doc_id); });
    app.exec();
    return 0;
}

// FOLIOQUELL_SCREENSHOT=<file.png>: a picture of the whole screen is saved a few seconds after start, for
// checking the look on a display without a screen grabber (also while a start-up dialog is open).
void ScheduleScreenshot(QApplication &app)
{
    const QString path = qEnvironmentVariable("FOLIOQUELL_SCREENSHOT");
    if (path.isEmpty())
        return;
    QTimer::singleShot(3000, &app, [path] {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(path);
    });
}

// The desktop entry's id ties the windows to the menu entry and its icon (Wayland needs it); the icon comes
// from the installed theme, else from the copy built into the program.
void InitDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(FOLIOQUELL_APP_ID));
    QIcon built_in;
    for (const int size : {16, 32, 64, 256})
        built_in.addFile(u":/app/icon-%1.png"_s.arg(size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(FOLIOQUELL_APP_ID), built_in));
}

// --help and --version answer without a display, before the windowing system is reached.
int AnswerInformationOptions(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const xDesktopCommandLine cl = ParseDesktopCommandLine(args);
    if (!cl.help && !cl.version)
        return -1;
    QCoreApplication app(argc, argv);
    InitApplicationIdentity();
    if (cl.help)
        fputs(qPrintable(DesktopUsageText()), stdout);
    else
        printf("folioquell %s\n", qPrintable(QCoreApplication::applicationVersion()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int status = AnswerInformationOptions(argc, argv); status >= 0)
        return status;
    QApplication app(argc, argv);
    InitApplicationIdentity();
    InitDesktopIdentity();
    InitLogFromEnvironment();
    ScheduleScreenshot(app);
    QString message;
    try {
        return Run(app);
    } catch (const xError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    LogLine(u"PVX Exception:"_s);
    LogLine(message);
    if (g_hidden_run) {
        // Logged and said on stderr; the caller learns of the failure from the exit status.
        fprintf(stderr, "folioquell: %s\n", qPrintable(message));
        return 1;
    }
    MsgBox::Error(nullptr, message);
    return 0;
}
