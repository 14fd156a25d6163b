// Start-up after the windows exist: the first-start wizard and its "first_start" rule, and the files named
// on the command line (with their texts extracted like those of the toolbar's imports). Modal windows are
// closed by a watcher that records the order they appeared in.
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/search/text_store.h"
#include "core/shell/cmdline.h"
#include "core/shell/lang.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/main_window_fixture.h"
#include "support/office_fixtures.h"
#include "ui/db/fst_start_form.h"
#include "ui/folders/dts_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/main/app_windows.h"
#include "ui/main/main_form.h"
#include "ui/main/startup.h"
#include "ui/shell/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Closes every modal dialog as it comes up: the first one (when accept_first) with OK, the rest with Cancel.
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(bool accept_first)
    {
        connect(&timer_, &QTimer::timeout, this, [this, accept_first] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || (!shown.isEmpty() && shown.last() == dialog->objectName() && dialog->isHidden()))
                return;
            shown.append(dialog->objectName());
            if (accept_first && shown.size() == 1)
                dialog->accept();
            else
                dialog->reject();
        });
        timer_.start(5);
    }
    QStringList shown;

private:
    QTimer timer_;
};

struct Program
{
    xRegValues settings;
    std::unique_ptr<Tmain_form> form;
    Program()
    {
        settings.Load();
        form = std::make_unique<Tmain_form>(settings);
        form->AdoptWindows(std::make_unique<AppWindows>());
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        SetLangPath(QString());
        MsgBox::SetUnattended(true);
    }
    void init()
    {
        QFile::remove(xRegValues::DefaultFilePath());
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }

    void firstStartWizard_data();
    void firstStartWizard();
    void firstStartFlagOffShowsNothing();
    void argFiles_data();
    void argFiles();
    void argFilesIntoChosenFolder();
    void argFilesTextExtracted();
};

void TestStartup::firstStartWizard_data()
{
    QTest::addColumn<bool>("next"); // "Next" rather than "Cancel"
    QTest::addColumn<bool>("config_wizard");
    QTest::addColumn<bool>("import_wizard");
    QTest::addColumn<bool>("dont_show");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("opened"); // the database was opened
    QTest::addColumn<bool>("first_start");

    QTest::newRow("next, defaults") << true << false << true << false
                                    << QStringList{u"fst_start"_s, u"imp_wiz"_s} << true << true;
    QTest::newRow("next, both wizards, don't show")
        << true << true << true << true << QStringList{u"fst_start"_s, u"db_wiz_frm"_s, u"imp_wiz"_s} << true
        << false;
    QTest::newRow("next, no wizards")
        << true << false << false << false << QStringList{u"fst_start"_s} << true << true;
    QTest::newRow("cancel, don't show")
        << false << true << true << true << QStringList{u"fst_start"_s} << false << false;
    QTest::newRow("cancel") << false << false << true << false << QStringList{u"fst_start"_s} << false
                            << true;
}

void TestStartup::firstStartWizard()
{
    QFETCH(bool, next);
    QFETCH(bool, config_wizard);
    QFETCH(bool, import_wizard);
    QFETCH(bool, dont_show);
    QFETCH(QStringList, shown);
    QFETCH(bool, opened);
    QFETCH(bool, first_start);
    // The wizards are shown for real (and answered by the watcher), also those run through MsgBox::Exec.
    MsgBox::SetUnattended(false);

    Program p;
    Tfst_start *wizard = p.form->windows()->fst_start.get();
    QVERIFY(!wizard->CheckBox1->isChecked()); // as designed
    QVERIFY(wizard->CheckBox2->isChecked());
    QVERIFY(!wizard->CheckBox3->isChecked());
    wizard->CheckBox1->setChecked(config_wizard);
    wizard->CheckBox2->setChecked(import_wizard);
    wizard->CheckBox3->setChecked(dont_show);

    ModalWatcher watcher(next);
    RunFirstStartWizard(*p.form);
    QCOMPARE(watcher.shown, shown);
    QCOMPARE(!p.settings.AsString(u"db_path"_s).isEmpty(), opened);
    QCOMPARE(p.settings.AsBoolean(u"first_start"_s), first_start);

    p.form.reset(); // saves
    xRegValues saved;
    saved.Load();
    QCOMPARE(saved.AsBoolean(u"first_start"_s), first_start);
}

void TestStartup::firstStartFlagOffShowsNothing()
{
    Program p;
    p.settings.Set(u"first_start"_s, false);
    ModalWatcher watcher(true);
    RunFirstStartWizard(*p.form);
    QVERIFY(watcher.shown.isEmpty());
    QVERIFY(!p.settings.AsBoolean(u"first_start"_s));
}

void TestStartup::argFiles_data()
{
    QTest::addColumn<bool>("choose_folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("reported");

    QTest::newRow("folder chooser cancelled") << false << QStringList{u"/tmp/a.doc"_s} << QStringList{};
    QTest::newRow("two names") << true << QStringList{u"/tmp/My Files/a.doc"_s, u"/tmp/b.xls"_s}
                               << QStringList{u"/tmp/My Files/a.doc"_s, u"/tmp/b.xls"_s};
    QTest::newRow("name with dots") << true << QStringList{u"/tmp/Minutes 14.06.2024 club.odt"_s}
                                    << QStringList{u"/tmp/Minutes 14.06.2024 club.odt"_s};
}

void TestStartup::argFiles()
{
    QFETCH(bool, choose_folder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, reported);

    Program p;
    ModalWatcher watcher(choose_folder);
    ImportArgFiles(*p.form, files);
    QCOMPARE(watcher.shown, QStringList{u"dts_form"_s});
    QVERIFY(!p.settings.AsString(u"db_path"_s).isEmpty()); // opened before the chooser

    // Nothing can be imported yet, and each file says so instead of passing silently.
    QStringList names;
    for (const MsgBox::Record &r : MsgBox::Recorded()) {
        QCOMPARE(r.caption, u"Import Error"_s);
        QCOMPARE(r.icon, QMessageBox::Warning);
        names.append(r.text.section(u'\n', 0, 0));
    }
    QCOMPARE(names, reported);
}

// "Open with" from a file manager: the chooser says what it is for, the file (a name with dots and blanks)
// is imported into the chosen folder, and the window opens on that folder.
void TestStartup::argFilesIntoChosenFolder()
{
    Program p;
    p.form->OpenDatabase();
    const int folder = CreateFolderRecord(p.form->workspace().db(), kRootFolderId, u"Inbox"_s);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Minutes 14.06.2024 club.png"_s);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(file));

    QString prompt;
    QTimer timer;
    connect(&timer, &QTimer::timeout, &timer, [&] {
        if (auto *chooser = qobject_cast<Tdts_form *>(QApplication::activeModalWidget())) {
            prompt = chooser->Prompt();
            QTreeWidgetItem *node = FindFolderNode(chooser->tree_nav, folder);
            QVERIFY(node);
            chooser->tree_nav->setCurrentItem(node);
            chooser->accept();
        }
    });
    timer.start(5);
    ImportArgFiles(*p.form, ArgFiles({file}));
    timer.stop();

    QVERIFY2(prompt.contains(u"Minutes 14.06.2024 club.png"_s), qPrintable(prompt));
    QVERIFY(MsgBox::Recorded().isEmpty());
    const QVector<xDocListRow> rows = ListFolderDocuments(p.form->workspace().db(), folder);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().name, u"Minutes 14.06.2024 club"_s);
    p.form->show();
    QTRY_COMPARE(p.form->folders().SelectedFolder(), folder);
}

// PDFs given to the window's start (as "Open with" gives them) are searchable soon after, whatever the
// database's opening again at the window's first activation did to the extraction already under way.
void TestStartup::argFilesTextExtracted()
{
    Program p;
    p.form->OpenDatabase();
    const int folder = CreateFolderRecord(p.form->workspace().db(), kRootFolderId, u"Inbox"_s);
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files.append(dir.filePath(u"letter %1.pdf"_s.arg(i)));
        QFile f(files.last());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fq_office::Pdf({u"Dune survey letter %1"_s.arg(i)}));
    }
    QTimer timer;
    connect(&timer, &QTimer::timeout, &timer, [&] {
        if (auto *chooser = qobject_cast<Tdts_form *>(QApplication::activeModalWidget())) {
            chooser->tree_nav->setCurrentItem(FindFolderNode(chooser->tree_nav, folder));
            chooser->accept();
        }
    });
    timer.start(5);
    ImportArgFiles(*p.form, ArgFiles(files));
    timer.stop();
    QSet<int> ids;
    for (const xDocListRow &r : ListFolderDocuments(p.form->workspace().db(), folder))
        ids.insert(r.doc_id);
    QCOMPARE(ids.size(), 6);
    p.form->show(); // the first activation opens the database again (a new connection)
    auto link = [&]() -> xDbLink & { return *p.form->workspace().db().Link(); };
    QTRY_VERIFY_WITH_TIMEOUT(PendingTextWork(link(), ExtractedContentKinds(), false, ids).isEmpty(), 60000);
    for (const xTextEntry &e : LoadTextEntries(link(), std::nullopt, true, false, ids))
        QVERIFY2(e.body.startsWith(u"Dune survey letter"_s), qPrintable(e.body));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
