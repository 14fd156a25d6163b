// Connection dialog Tdata_link ("Data Link Properties"): engine, server, port, database, user and password
// of a server data source, written as an ADO-style connection string; "Test Connection" tries it.
#pragma once

#include "core/db/conn_builder.h"
#include "core/shell/background.h"
#include "ui/shell/lang_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Browse...": the data link file chooser (*.udl), starting beside the current file; empty when cancelled.
QString ChooseDataLinkFile(QWidget *parent, const QString &current);
// "Build...": the connection dialog, started from the current connection string when it can read it; the
// string it makes, or empty when cancelled.
QString EditConnectionString(QWidget *parent, const QString &current);

class Tdata_link : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdata_link(QWidget *parent = nullptr);

    // Fills the fields from a connection string; returns false (and leaves the fields empty, engine
    // PostgreSQL) for a string the dialog cannot read. A masked password is not taken.
    bool SetConnectionString(const QString &conn_str);
    // The connection string of the fields, with its password.
    QString ConnectionString() const;
    // How long "Test Connection" waits for the server, in seconds (default: the run's connection timeout).
    void SetTimeout(int seconds) { timeout_s_ = seconds; }
    bool Testing() const { return testing_; }

    QComboBox *cb_engine;
    QLineEdit *ed_host;
    QLineEdit *ed_port;
    QComboBox *cb_dsn;
    QLineEdit *ed_database;
    QToolButton *btn_database_file;
    QLineEdit *ed_user;
    QLineEdit *ed_password;
    QPushButton *btn_test;
    QPushButton *btn_ok;
    QPushButton *btn_cancel;

signals:
    // The end of a connection test, after its message box; message is empty on success.
    void TestFinished(bool ok, const QString &message);

private:
    void EngineChanged();
    void DatabaseFileClick();
    void TestConnectionClick();
    void EndTest(const xConnTestResult &result);
    xConnEngine Engine() const;

    QLabel *lb_host_ = nullptr;
    QLabel *lb_port_ = nullptr;
    QLabel *lb_dsn_ = nullptr;
    QLabel *lb_database_ = nullptr;
    QList<ConnEntry> extra_; // entries of the string read that have no field
    QString provider_;
    int timeout_s_ = 0;
    bool testing_ = false;
    xBackgroundTask test_; // the connection test running
    int test_number_ = 0;  // of the last test started
};
