// Widget tests of choosing the database: Tdb_types with the "&Open..." and "Create &New..." commands,
// the configuration wizard Tdb_wiz_frm, the connection dialog Tdata_link with "Test Connection" against
// the real test servers, and the open-failure dialog's way back. No keyring here: passwords stay in the
// settings file and the user is told once.
// needs: servers
#include "core/db/conn_string.h"
#include "core/db/connection.h"
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "support/data_source_util.h"
#include "support/db_test_util.h"
#include "support/keyring_session.h"
#include "support/listener.h"
#include "support/test_sources.h"
#include "ui/db/data_link_form.h"
#include "ui/db/data_source_commands.h"
#include "ui/db/db_crushed_form.h"
#include "ui/db/db_types_form.h"
#include "ui/db/db_wiz_frm_form.h"
#include "ui/shell/message_box.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The settings, the database and the opening the commands work on, as the main window gives them.
struct Host
{
    // The settings the data source commands read and write; the constructor loads them from the
    // conf file.
    xRegValues reg;
    xDocDatabase db;
    int opened = 0;
    // host is declared after reg and db, so it is built from members that are already constructed.
    // Its callback reopens db from reg and counts the openings, which lets tests check how often a
    // command actually opened a database.
    xDataSourceHost host{reg, db, [this] {
                             db.OpenDatabase(reg);
                             ++opened;
                         }};
    explicit Host(const QString &conf) : reg(conf) { reg.Load(); }
};

// Counts folder rows through the test source's own link, separate from the Host's database, so it
// sees what the commands left in the store.
int Folders(const TestSource &s)
{
    return QueryValue(*PrivateLink(s), u"select count(*) from folders"_s).toInt();
}

// The text of the newest recorded message box, or an empty string when nothing has been recorded
// since the last ClearHooks.
QString LastBoxText()
{
    return MsgBox::Recorded().isEmpty() ? QString() : MsgBox::Recorded().last().text;
}

} // namespace

class tst_data_source_form : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch_;
    int conf_no_ = 0;
    // Each test gets a fresh settings file (PVX1.conf, PVX2.conf, …), so no setting carries over
    // between tests.
    QString NewConf() { return scratch_.filePath(u"PVX%1.conf"_s.arg(++conf_no_)); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // With no keyring, passwords stay in the settings file; typesBuildAndOpenServer checks
        // that the user is told so once.
        fq_test::UseNoKeyring();
        SetLangPath(QString());
    }
    // Every test starts with no queued answers or recorded boxes, and in unattended mode.
    void init()
    {
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }

    // --- Tdb_types ---------------------------------------------------------------------------------

    void typesCancelRestoresFields()
    {
        Host h(NewConf());
        WriteDataSourceType(h.reg, DataSourceType::Local);
        h.reg.Set(u"db_path"_s, u"/srv/docs"_s);
        h.reg.Set(u"ado_conn_str"_s, u"Provider=PostgreSQL;Server=h;Password=Sec-ret42"_s);
        Tdb_types dialog;
        // The answer changes three fields and then rejects; the checks after it show that the
        // dialog goes back to the settings and that nothing is written or opened.
        MsgBox::QueueDialog([](QDialog *d) {
            auto *t = static_cast<Tdb_types *>(d);
            t->Edit1->setText(u"/elsewhere"_s);
            t->RadioButton2->click();
            t->Edit2->setText(u"Provider=MySQLProv"_s);
            return int(QDialog::Rejected);
        });
        QVERIFY(!RunOpenDataSource(dialog, h.host));
        QCOMPARE(dialog.Edit1->text(), u"/srv/docs"_s);
        QVERIFY(dialog.RadioButton1->isChecked());
        QVERIFY(dialog.GroupBox2->isEnabled());
        QVERIFY(!dialog.GroupBox3->isEnabled());
        // The password is never shown in the field, yet it is the setting's.
        QCOMPARE(dialog.Edit2->text(), u"Provider=PostgreSQL;Server=h;Password=********"_s);
        QCOMPARE(dialog.ConnectionString(), u"Provider=PostgreSQL;Server=h;Password=Sec-ret42"_s);
        QCOMPARE(h.reg.AsString(u"db_path"_s), u"/srv/docs"_s);
        QCOMPARE(h.opened, 0);
    }

    void typesUseConnStrWrittenAtClick()
    {
        Host h(NewConf());
        WriteDataSourceType(h.reg, DataSourceType::Server);
        h.reg.Set(u"use_conn_str"_s, 0);
        Tdb_types dialog;
        MsgBox::QueueDialog([&](QDialog *d) {
            auto *t = static_cast<Tdb_types *>(d);
            t->RadioButton4->click();
            // QCOMPARE and QVERIFY return from the function they are in, and this answer must
            // return an int, so they run inside an immediately called lambda. A failure ends only
            // that lambda, but it is still recorded.
            [&] {
                QCOMPARE(h.reg.AsInteger(u"use_conn_str"_s), 1);
                QVERIFY(t->Button4->isEnabled());
                QVERIFY(!t->Button3->isEnabled());
            }();
            return int(QDialog::Rejected);
        });
        QVERIFY(!RunOpenDataSource(dialog, h.host));
        // use_conn_str is written when the radio button is clicked, so rejecting the dialog does
        // not undo it.
        QCOMPARE(h.reg.AsInteger(u"use_conn_str"_s), 1); // kept though cancelled
        QVERIFY(dialog.RadioButton4->isChecked());
        dialog.RadioButton3->click();
        QCOMPARE(h.reg.AsInteger(u"use_conn_str"_s), 0);
        QVERIFY(dialog.Button3->isEnabled());
        QVERIFY(!dialog.Button4->isEnabled());
        // "Browse..." puts the chosen data link file into the field; cancelling keeps the field.
        MsgBox::QueueFileNames({u"/srv/links/pvx.udl"_s});
        dialog.Button3->click();
        QCOMPARE(dialog.Edit2->text(), u"/srv/links/pvx.udl"_s);
        QCOMPARE(dialog.ConnectionString(), u"/srv/links/pvx.udl"_s);
        MsgBox::QueueFileNames({});
        dialog.Button3->click();
        QCOMPARE(dialog.Edit2->text(), u"/srv/links/pvx.udl"_s);
    }

    void typesShowState_data()
    {
        QTest::addColumn<int>("db_type");
        QTest::addColumn<int>("use_conn_str");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<bool>("build");
        QTest::addColumn<bool>("data_link_checked");
        QTest::newRow("local") << 1 << 1 << false << false << false;
        // For example, db_type 2 with use_conn_str 0 must enable Browse, disable Build and check
        // the data link radio button.
        QTest::newRow("data link file") << 2 << 0 << true << false << true;
        QTest::newRow("connection string") << 2 << 1 << false << true << false;
        // A value other than 1 and 2 (a settings file edited by hand) is a server, as everywhere else.
        QTest::newRow("unknown value") << 7 << 1 << false << true << false;
    }
    void typesShowState()
    {
        QFETCH(int, db_type);
        QFETCH(int, use_conn_str);
        Host h(NewConf());
        h.reg.Set(u"db_type"_s, db_type);
        h.reg.Set(u"use_conn_str"_s, use_conn_str);
        Tdb_types dialog;
        dialog.LoadSettings(h.reg);
        dialog.show();
        QTEST(dialog.Button3->isEnabled(), "browse");
        QTEST(dialog.Button4->isEnabled(), "build");
        QTEST(dialog.RadioButton3->isChecked(), "data_link_checked");
        // GroupBox3 is enabled for every db_type except 1, so the hand-edited 7 behaves like 2.
        QCOMPARE(dialog.GroupBox3->isEnabled(), db_type != 1);
        QCOMPARE(dialog.Edit1->isEnabled(), db_type == 1);
        // Clicking RadioButton2 moves the editing to Edit2 whatever was loaded, while RadioButton4
        // still follows the loaded use_conn_str.
        dialog.RadioButton2->click();
        QVERIFY(dialog.Edit2->isEnabled());
        QVERIFY(!dialog.Edit1->isEnabled());
        QCOMPARE(dialog.RadioButton4->isChecked(), use_conn_str != 0);
        dialog.RadioButton1->click();
        QVERIFY(!dialog.Edit2->isEnabled());
        QVERIFY(dialog.Edit1->isEnabled());
        dialog.hide();
    }

    // "Build..." fills the field from the connection dialog; OK writes the settings and opens the server
    // database; the password stays in the settings file (no keyring here) and the user is told once.
    void typesBuildAndOpenServer()
    {
        // Runs only against a real server; when none is configured the test is skipped.
        const QList<TestSource> sources = AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly);
        if (sources.isEmpty())
            QSKIP("no test server is available");
        const TestSource &pg = sources.first();
        QVERIFY2(pg.error.isEmpty(), qPrintable(pg.error));
        // The schema is created on the server first, so the open that OK performs succeeds.
        CreateDatabase(pg.location, DataSourceType::Server);
        const ConnString cs = ConnString::Parse(pg.location);

        Host h(NewConf());
        Tdb_types dialog;
        // Both rounds reuse the same dialog and Host and both open (h.opened reaches 2). The
        // settings-file notice is counted as the growth of the record in each round: one box in
        // round 0, none in round 1.
        for (int round = 0; round < 2; ++round) {
            fq_test::QueueBuildServerConnection(pg);
            const int boxes = int(MsgBox::Recorded().size());
            QVERIFY(RunOpenDataSource(dialog, h.host));
            // Told the first time only.
            QCOMPARE(int(MsgBox::Recorded().size()) - boxes, round == 0 ? 1 : 0);
        }
        QVERIFY2(MsgBox::Recorded().first().text.contains(u"settings file"_s),
                 qPrintable(MsgBox::Recorded().first().text));
        QCOMPARE(h.opened, 2);
        QVERIFY(h.db.IsOpen());
        QCOMPARE(h.reg.AsInteger(u"db_type"_s), 2);
        QCOMPARE(h.reg.AsInteger(u"use_conn_str"_s), 1);
        QCOMPARE(ConnString::Parse(h.reg.AsString(u"ado_conn_str"_s)).value(u"Password"_s),
                 cs.value(u"Password"_s));
        // The field must not show the real password followed by a semicolon; it must show the
        // asterisk form instead.
        QVERIFY(!dialog.Edit2->text().contains(u"Password="_s + cs.value(u"Password"_s) + u';'));
        QVERIFY(dialog.Edit2->text().contains(u"Password=********"_s));
    }

    // --- "Create New": never a silent replacement ---------------------------------------------------

    void createNewAsksBeforeReplacing_data() { AddTestSourceRows(scratch_.path()); }
    void createNewAsksBeforeReplacing()
    {
        // One row per test source from AddTestSourceRows; fill below picks the local path field or
        // the connection string field by the source's type.
        FQ_FETCH_SOURCE(source);
        CreateDatabase(source.location, source.db_type);
        // One folder is inserted so the replace question has something to count: "1 folder(s)" and
        // "0 document(s)".
        PrivateLink(source)->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Letters', 1, 0)"_s);

        Host h(NewConf());
        Tdb_types dialog;
        auto fill = [&](QDialog *d) {
            auto *t = static_cast<Tdb_types *>(d);
            if (source.db_type == DataSourceType::Local) {
                t->RadioButton1->click();
                t->Edit1->setText(source.location);
            } else {
                t->RadioButton2->click();
                t->RadioButton4->click();
                t->Edit2->setText(source.location);
            }
            return int(QDialog::Accepted);
        };
        MsgBox::QueueDialog(fill);
        // No to the replace question: the command returns false, the folder stays, nothing is
        // opened, and the fresh settings keep db_type 1 and an empty db_path.
        MsgBox::QueueAnswer(QMessageBox::No);
        QVERIFY(!RunCreateNewDataSource(dialog, h.host));
        const MsgBox::Record &q = MsgBox::Recorded().last();
        QCOMPARE(q.icon, QMessageBox::Question);
        QVERIFY2(q.text.contains(u"1 folder(s)"_s) && q.text.contains(u"0 document(s)"_s),
                 qPrintable(q.text));
        // A server question names the catalog part rather than the whole string, and the next
        // check makes sure the password part is not shown.
        QVERIFY2(q.text.contains(source.db_type == DataSourceType::Local ? source.location
                                                                         : u"Initial Catalog="_s),
                 qPrintable(q.text));
        QVERIFY(!q.text.contains(u"Password=fq"_s));
        QCOMPARE(Folders(source), 1);
        QCOMPARE(h.opened, 0);
        QCOMPARE(h.reg.AsInteger(u"db_type"_s), 1); // nothing written
        QVERIFY(h.reg.AsString(u"db_path"_s).isEmpty());

        MsgBox::QueueDialog(fill);
        // Yes replaces the database: the folder table comes back empty, the database is opened
        // once and the source's type is written.
        MsgBox::QueueAnswer(QMessageBox::Yes);
        QVERIFY(RunCreateNewDataSource(dialog, h.host));
        QCOMPARE(Folders(source), 0);
        QCOMPARE(h.opened, 1);
        QCOMPARE(ReadDataSourceType(h.reg), source.db_type);
    }

    // --- the configuration wizard --------------------------------------------------------------------

    void wizardPagesAndTexts_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("title");
        // Traced rows: action 0 goes to page 1 with title 1042, action 1 to page 1 with 1043,
        // action 2 to page 2 with 1042, action 3 to page 2 with 1043.
        for (int a = 0; a < 4; ++a)
            QTest::addRow("action %d", a) << a << (a < 2 ? 1 : 2) << (a == 0 || a == 2 ? 1042 : 1043);
    }
    void wizardPagesAndTexts()
    {
        QFETCH(int, action);
        QFETCH(int, page);
        QFETCH(int, title);
        Tdb_wiz_frm w;
        QCOMPARE(w.Label6->text(), LangString(1051));
        QCOMPARE(w.Label1->text(), LangString(1047));
        QVERIFY(!w.PrevBtn->isEnabled());
        // Each action button sets Label1 to LangString(1047 + action); action 2 gives 1049. Before
        // any click Label1 already shows 1047, the text of action 0.
        w.Actions[action]->click();
        QCOMPARE(w.Label1->text(), LangString(1047 + action));
        QCOMPARE(w.NextBtn->text(), LangString(1045));
        // On an action's page Prev is enabled and Next becomes LangString(1044), disabled until
        // the page is filled; Prev restores page 0, its title and 1045.
        w.NextBtn->click();
        QCOMPARE(w.PageControl1->currentIndex(), page);
        QCOMPARE(w.Label6->text(), LangString(title));
        QVERIFY(w.PrevBtn->isEnabled());
        QVERIFY(!w.NextBtn->isEnabled());
        QCOMPARE(w.NextBtn->text(), LangString(1044));
        w.PrevBtn->click();
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QCOMPARE(w.Label6->text(), LangString(1051));
        QVERIFY(!w.PrevBtn->isEnabled());
        QVERIFY(w.NextBtn->isEnabled());
        QCOMPARE(w.NextBtn->text(), LangString(1045));
    }

    // On the local page, Finish is enabled only while Edit1 holds text.
    void wizardFinishNeedsPath()
    {
        Tdb_wiz_frm w;
        w.show();
        w.Actions[1]->click();
        w.NextBtn->click();
        QVERIFY(!w.NextBtn->isEnabled());
        // Typing a path enables Finish; deleting all of it disables Finish again.
        QTest::keyClicks(w.Edit1, u"/srv"_s);
        QVERIFY(w.NextBtn->isEnabled());
        w.Edit1->selectAll();
        QTest::keyClick(w.Edit1, Qt::Key_Delete);
        QVERIFY(!w.NextBtn->isEnabled());
        MsgBox::QueueFileNames({}); // the folder chooser cancelled: nothing changes
        w.BitBtn1->click();
        QVERIFY(!w.NextBtn->isEnabled());
        MsgBox::QueueFileNames({scratch_.path()});
        w.BitBtn1->click();
        QCOMPARE(w.Edit1->text(), scratch_.path());
        QVERIFY(w.NextBtn->isEnabled());
        w.hide();
    }

    void wizardTypedConnectionString()
    {
        Tdb_wiz_frm w;
        w.show();
        // Action 3 lands on page 2 with the data link file field on and the connection string
        // field off; RadioButton4 swaps these together with their labels and buttons.
        w.Actions[3]->click();
        w.NextBtn->click();
        QCOMPARE(w.PageControl1->currentIndex(), 2);
        QVERIFY(w.Edit2->isEnabled());
        QVERIFY(!w.Edit3->isEnabled());
        w.RadioButton4->click();
        QVERIFY(!w.Edit2->isEnabled() && !w.Label5->isEnabled() && !w.Button4->isEnabled());
        QVERIFY(w.Edit3->isEnabled() && w.Label7->isEnabled() && w.Button5->isEnabled());
        QVERIFY(w.Edit2->text().isEmpty());
        QVERIFY(!w.NextBtn->isEnabled());
        QTest::keyClicks(w.Edit3, u"Provider=PostgreSQL;Server=h"_s);
        QVERIFY(w.NextBtn->isEnabled());
        // "Build..." starts from the typed string and puts what it makes back, its password masked.
        MsgBox::QueueDialog([](QDialog *d) {
            auto *e = static_cast<Tdata_link *>(d);
            // The connection dialog is checked to start from the typed string's host; the password
            // it adds then shows masked in Edit3, while ConnectionString returns the real one.
            [&] { QCOMPARE(e->ed_host->text(), u"h"_s); }();
            e->ed_password->setText(u"Sec-ret42"_s);
            return int(QDialog::Accepted);
        });
        w.Button5->click();
        QCOMPARE(w.Edit3->text(), u"Provider=PostgreSQL;Server=h;Password=********"_s);
        QCOMPARE(w.ConnectionString(), u"Provider=PostgreSQL;Server=h;Password=Sec-ret42"_s);
        QVERIFY(w.NextBtn->isEnabled());
        // Going back to RadioButton3 disables Build; Button4 then browses for a data link file.
        w.RadioButton3->click();
        QVERIFY(w.Edit2->isEnabled() && !w.Edit3->isEnabled());
        QVERIFY(!w.Button5->isEnabled());
        MsgBox::QueueFileNames({u"/srv/links/pvx.udl"_s});
        w.Button4->click();
        QCOMPARE(w.Edit2->text(), u"/srv/links/pvx.udl"_s);
        w.hide();
    }

    // A new user moves from the local database to the test server with the wizard and back again.
    void wizardSwitchesToServerAndBack()
    {
        const QList<TestSource> sources = AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly);
        if (sources.isEmpty())
            QSKIP("no test server is available");
        const TestSource &server = sources.first();
        QVERIFY2(server.error.isEmpty(), qPrintable(server.error));
        const QString local = scratch_.filePath(u"wizard_local"_s);
        CreateDatabase(local, DataSourceType::Local);

        Host h(NewConf());
        h.reg.Set(u"db_path"_s, local);
        Tdb_wiz_frm w;
        // The answer drives the wizard inside its own exec: action 2, the server page, a typed
        // connection string, then Finish. It returns wiz->result() because Finish closes the
        // dialog with its own result.
        MsgBox::QueueDialog([&](QDialog *d) {
            auto *wiz = static_cast<Tdb_wiz_frm *>(d);
            wiz->Actions[2]->click();
            wiz->NextBtn->click();
            wiz->RadioButton4->click();
            QTest::keyClicks(wiz->Edit3, server.location);
            wiz->NextBtn->click(); // Finish: creates the database on the server and opens it
            return wiz->result();
        });
        QVERIFY(RunConfigurationWizard(w, h.host));
        QCOMPARE(h.reg.AsInteger(u"db_type"_s), 2);
        QCOMPARE(h.reg.AsInteger(u"use_conn_str"_s), 1);
        QCOMPARE(h.reg.AsString(u"ado_conn_str"_s), server.location);
        QVERIFY(h.db.IsOpen());
        QCOMPARE(h.db.db_type(), DataSourceType::Server);
        // A folder written through h.db and counted through the server source's own link shows
        // that h.db really is the server database.
        h.db.ExecSQL(u"insert into folders (f_name, f_id, f_parent) values ('On the server', 1, 0)"_s);
        QCOMPARE(Folders(server), 1);

        // Back: "Open Existing Local Database" keeps the page's fields and the server's settings.
        MsgBox::QueueDialog([&](QDialog *d) {
            auto *wiz = static_cast<Tdb_wiz_frm *>(d);
            // The same wizard object is reused, so the answer first goes back with Prev before it
            // chooses action 1.
            wiz->PrevBtn->click();
            wiz->Actions[1]->click();
            wiz->NextBtn->click();
            QTest::keyClicks(wiz->Edit1, local);
            wiz->NextBtn->click();
            return wiz->result();
        });
        QVERIFY(RunConfigurationWizard(w, h.host));
        QCOMPARE(h.reg.AsInteger(u"db_type"_s), 1);
        QCOMPARE(h.reg.AsString(u"db_path"_s), local);
        QCOMPARE(h.db.db_type(), DataSourceType::Local);
        // Switching to the local database leaves the server connection string in the settings.
        QCOMPARE(h.reg.AsString(u"ado_conn_str"_s), server.location);
        // One opening for each successful Finish.
        QCOMPARE(h.opened, 2);
    }

    // A database that cannot be opened: the error is shown and the wizard stays open for a correction.
    void wizardKeepsOpenOnError()
    {
        Host h(NewConf());
        Tdb_wiz_frm w;
        MsgBox::QueueDialog([&](QDialog *d) {
            auto *wiz = static_cast<Tdb_wiz_frm *>(d);
            wiz->Actions[1]->click();
            wiz->NextBtn->click();
            // A path with no database in it: Finish fails, a Critical box reports it,
            // RunConfigurationWizard returns false, and the wizard stays on the local page, index
            // 1.
            QTest::keyClicks(wiz->Edit1, scratch_.filePath(u"no_database_here"_s));
            wiz->NextBtn->click();
            return wiz->result();
        });
        QVERIFY(!RunConfigurationWizard(w, h.host));
        QCOMPARE(MsgBox::Recorded().last().icon, QMessageBox::Critical);
        QVERIFY2(LastBoxText().contains(u"no document database"_s), qPrintable(LastBoxText()));
        QCOMPARE(w.PageControl1->currentIndex(), 1);
    }

    // --- the connection dialog -------------------------------------------------------------------------

    void dataLinkRoundTrip_data()
    {
        // Each string must come back unchanged from SetConnectionString followed by
        // ConnectionString, keys and order included, for every engine listed.
        QTest::addColumn<QString>("conn_str");
        QTest::newRow("postgresql")
            << u"Provider=PostgreSQL;Server=db;Port=5433;Initial Catalog=d;User ID=u;Password=p"_s;
        QTest::newRow("mariadb") << u"Provider=MySQLProv;Server=db;Initial Catalog=d;User ID=u;Password=p"_s;
        QTest::newRow("odbc dsn") << u"Provider=MSDASQL.1;Data Source=mine;User ID=u;Password=p"_s;
        QTest::newRow("sql server")
            << u"Provider=SQLOLEDB.1;Data Source=s;Initial Catalog=c;User ID=sa;Password=p"_s;
        QTest::newRow("oracle") << u"Provider=MSDAORA.1;Data Source=ora;User ID=scott;Password=tiger"_s;
        QTest::newRow("access") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/a.mdb"_s;
    }
    void dataLinkRoundTrip()
    {
        QFETCH(QString, conn_str);
        Tdata_link editor;
        QVERIFY(editor.SetConnectionString(conn_str));
        QCOMPARE(editor.ConnectionString(), conn_str);
        QCOMPARE(editor.ed_password->echoMode(), QLineEdit::Password);
    }

    void dataLinkFieldsPerEngine()
    {
        Tdata_link editor;
        // Engines are picked by their item data, not by their index, so the order of the list does
        // not matter.
        editor.cb_engine->setCurrentIndex(editor.cb_engine->findData(int(xConnEngine::Access)));
        QVERIFY(!editor.ed_host->isEnabled());
        QVERIFY(editor.btn_database_file->isEnabled());
        editor.cb_engine->setCurrentIndex(editor.cb_engine->findData(int(xConnEngine::OdbcDsn)));
        QVERIFY(editor.cb_dsn->isEnabled());
        editor.cb_engine->setCurrentIndex(editor.cb_engine->findData(int(xConnEngine::MySQL)));
        QVERIFY(!editor.cb_dsn->isEnabled());
        // MySQL's usual port appears as the placeholder when no port is typed.
        QCOMPARE(editor.ed_port->placeholderText(), u"3306"_s);
        // A provider the dialog does not know is refused with false.
        QVERIFY(!editor.SetConnectionString(u"Provider=Unknown;x=y"_s));
    }

    void testConnection_data()
    {
        QTest::addColumn<TestSource>("source");
        QTest::addColumn<QString>("password"); // what is typed; empty: the server's own
        QTest::addColumn<bool>("closed_port");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("says");
        for (const TestSource &s : AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly)) {
            // PostgreSQL and the other servers word a rejected password differently.
            const QString denied =
                s.name == u"postgresql"_s ? u"password authentication failed"_s : u"Access denied"_s;
            // Three rows per server: its own password succeeds, a wrong password gets the server's
            // refusal, and a closed port fails with a text containing "failed".
            QTest::addRow("%s", qPrintable(s.name))
                << s << QString() << false << true << u"Test connection succeeded"_s;
            QTest::addRow("%s wrong password", qPrintable(s.name))
                << s << u"Wr0ng-Secret"_s << false << false << denied;
            QTest::addRow("%s closed port", qPrintable(s.name))
                << s << u"Wr0ng-Secret"_s << true << false << u"failed"_s;
        }
    }
    void testConnection()
    {
        FQ_FETCH_SOURCE(source);
        QFETCH(QString, password);
        QFETCH(bool, closed_port);
        QFETCH(bool, ok);
        QFETCH(QString, says);
        // The source's string is split into parameters, the password or port is replaced, and the
        // string is rebuilt, so only the field under test differs.
        xConnParams p = ParseConnParams(source.location);
        if (!password.isEmpty())
            p.password = password;
        if (closed_port)
            p.port = fq_test::ClosedPort();
        Tdata_link editor;
        // The short timeout makes the closed-port row finish inside the 6000 ms bound checked
        // below, well before the 15000 ms wait runs out.
        editor.SetTimeout(3);
        QVERIFY(editor.SetConnectionString(BuildConnString(p)));
        editor.show();
        QSignalSpy finished(&editor, &Tdata_link::TestFinished);
        QElapsedTimer clock;
        clock.start();
        editor.btn_test->click();
        // The test runs without blocking: right after the click Testing is true and the button is
        // off until TestFinished arrives, whose first argument is the success flag.
        QVERIFY(editor.Testing());
        QVERIFY(!editor.btn_test->isEnabled());
        QVERIFY(finished.wait(15000));
        QVERIFY(clock.elapsed() < 6000);
        QCOMPARE(finished.first().at(0).toBool(), ok);
        QVERIFY(editor.btn_test->isEnabled());
        const MsgBox::Record &box = MsgBox::Recorded().last();
        QCOMPARE(box.icon, ok ? QMessageBox::Information : QMessageBox::Warning);
        QVERIFY2(box.text.contains(says), qPrintable(box.text));
        // A typed wrong password must never appear in the message.
        if (!password.isEmpty())
            QVERIFY2(!box.text.contains(password), qPrintable(box.text));
        editor.hide();
    }

    // --- the open-failure dialog leads to the data source dialog ------------------------------------

    void crushedOpensAnotherDatabase()
    {
        const QString local = scratch_.filePath(u"after_failure"_s);
        CreateDatabase(local, DataSourceType::Local);
        Host h(NewConf());
        // The server setting points at a closed port, so OpenDatabase throws xError; the message
        // must not contain the password.
        WriteDataSourceType(h.reg, DataSourceType::Server);
        h.reg.Set(u"ado_conn_str"_s,
                  u"Provider=PostgreSQL;Server=127.0.0.1;Port=%1;User ID=u;Password=Sec-ret42"_s.arg(
                      fq_test::ClosedPort()));
        Tdb_types types;
        types.LoadSettings(h.reg);
        QString failure;
        try {
            h.db.OpenDatabase(h.reg);
        } catch (const xError &e) {
            failure = e.message();
        }
        QVERIFY(!failure.isEmpty());
        QVERIFY(!failure.contains(u"Sec-ret42"_s));

        Tdb_crushed crushed;
        crushed.SetMessage(failure);
        // Button1 of the failure dialog runs on_open_existing; here that runs the open command,
        // and the queued Tdb_types answer chooses the local database.
        crushed.on_open_existing = [&] { RunOpenDataSource(types, h.host); };
        MsgBox::QueueDialog([&](QDialog *d) {
            auto *t = static_cast<Tdb_types *>(d);
            t->RadioButton1->click();
            t->Edit1->setText(local);
            return int(QDialog::Accepted);
        });
        crushed.show();
        crushed.findChild<QPushButton *>(u"Button1"_s)->click();
        // After the click the failure dialog is hidden, and the open command has written the local
        // type and path and opened the database.
        QVERIFY(!crushed.isVisible());
        QVERIFY(h.db.IsOpen());
        QCOMPARE(h.reg.AsInteger(u"db_type"_s), 1);
        QCOMPARE(h.reg.AsString(u"db_path"_s), local);
    }
};

QTEST_MAIN(tst_data_source_form)
#include "tst_data_source_form.moc"
