// Connection dialog Tdata_link: the fields of a server connection, the string they make, and a connection
// test that runs on a thread of its own so the window stays responsive.
#include "ui/db/data_link_form.h"

#include "core/db/conn_secrets.h"
#include "core/db/connection.h"
#include "core/shell/errors.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Returns a label owned by parent, with the given object name and text.
QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Returns an empty line edit owned by parent, with the given object name.
QLineEdit *NewEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

QString ChooseDataLinkFile(QWidget *parent, const QString &current)
{
    // The text is trimmed first. For "C:/x/a.udl" naming an existing file, the chooser starts in
    // "C:/x"; otherwise it starts in the home folder.
    const QFileInfo file(current.trimmed());
    const QString start = file.isFile() ? file.absolutePath() : QDir::homePath();
    // The chosen path is returned with native separators. An empty result stays empty.
    return QDir::toNativeSeparators(MsgBox::OpenFileName(parent, u"Select Data Link File"_s, start,
                                                         u"Data Link Files (*.udl);;All Files (*)"_s));
}

QString EditConnectionString(QWidget *parent, const QString &current)
{
    // The editor lives on the stack and is destroyed on return. The result of SetConnectionString
    // is ignored, so an unreadable string just opens with empty fields.
    Tdata_link editor(parent);
    editor.SetConnectionString(current);
    // Cancel gives an empty string, so the caller can tell a cancel from a result.
    if (MsgBox::Exec(&editor) != QDialog::Accepted)
        return {};
    return editor.ConnectionString();
}

Tdata_link::Tdata_link(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"data_link"_s);
    setWindowTitle(u"Data Link Properties"_s);

    cb_engine = new QComboBox(this);
    cb_engine->setObjectName(u"cb_engine"_s);
    for (xConnEngine e : ConnEngines())
        cb_engine->addItem(ConnEngineName(e), int(e));
    lb_host_ = NewLabel(u"lb_host"_s, u"Server:"_s, this);
    ed_host = NewEdit(u"ed_host"_s, this);
    lb_port_ = NewLabel(u"lb_port"_s, u"Port:"_s, this);
    ed_port = NewEdit(u"ed_port"_s, this);
    // The validator accepts ports from 1 to 65535. An empty field is still allowed, and
    // ConnectionString turns it into port 0.
    ed_port->setValidator(new QIntValidator(1, 65535, ed_port));
    lb_dsn_ = NewLabel(u"lb_dsn"_s, u"Data source name:"_s, this);
    cb_dsn = new QComboBox(this);
    cb_dsn->setObjectName(u"cb_dsn"_s);
    cb_dsn->setEditable(true);
    cb_dsn->addItems(UserOdbcDataSources());
    // The list only offers the user's ODBC data sources. The empty current text preselects none,
    // and any name can be typed.
    cb_dsn->setCurrentText(QString());
    lb_database_ = NewLabel(u"lb_database"_s, u"Database:"_s, this);
    ed_database = NewEdit(u"ed_database"_s, this);
    btn_database_file = new QToolButton(this);
    btn_database_file->setObjectName(u"btn_database_file"_s);
    btn_database_file->setText(u"..."_s);
    ed_user = NewEdit(u"ed_user"_s, this);
    ed_password = NewEdit(u"ed_password"_s, this);
    ed_password->setEchoMode(QLineEdit::Password);

    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(NewLabel(u"lb_engine"_s, u"Engine:"_s, this), row, 0);
    // The row++ in each row's last call moves on to the next grid row. Fields span columns 1 and
    // 2, except on the database row, where column 2 holds the file button.
    grid->addWidget(cb_engine, row++, 1, 1, 2);
    grid->addWidget(lb_host_, row, 0);
    grid->addWidget(ed_host, row++, 1, 1, 2);
    grid->addWidget(lb_port_, row, 0);
    grid->addWidget(ed_port, row++, 1, 1, 2);
    grid->addWidget(lb_dsn_, row, 0);
    grid->addWidget(cb_dsn, row++, 1, 1, 2);
    grid->addWidget(lb_database_, row, 0);
    grid->addWidget(ed_database, row, 1);
    grid->addWidget(btn_database_file, row++, 2);
    grid->addWidget(NewLabel(u"lb_user"_s, u"User name:"_s, this), row, 0);
    grid->addWidget(ed_user, row++, 1, 1, 2);
    grid->addWidget(NewLabel(u"lb_password"_s, u"Password:"_s, this), row, 0);
    grid->addWidget(ed_password, row++, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    btn_test = new QPushButton(u"Test Connection"_s, this);
    btn_test->setObjectName(u"btn_test"_s);
    // With auto-default off, Enter in a field presses OK rather than "Test Connection" or
    // "Cancel".
    btn_test->setAutoDefault(false);
    btn_ok = new QPushButton(u"OK"_s, this);
    btn_ok->setObjectName(u"btn_ok"_s);
    btn_ok->setDefault(true);
    btn_cancel = new QPushButton(u"Cancel"_s, this);
    btn_cancel->setObjectName(u"btn_cancel"_s);
    btn_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_test);
    buttons->addWidget(OkCancelRow(this, btn_ok, btn_cancel), 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(440, sizeHint().height());

    connect(cb_engine, &QComboBox::currentIndexChanged, this, &Tdata_link::EngineChanged);
    connect(btn_database_file, &QToolButton::clicked, this, &Tdata_link::DatabaseFileClick);
    connect(btn_test, &QPushButton::clicked, this, &Tdata_link::TestConnectionClick);
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This call brings the fields in line with the engine selected at start, because signals from
    // the addItem calls came before the connect.
    EngineChanged();

    ApplyLanguage(this);
}

xConnEngine Tdata_link::Engine() const
{
    return static_cast<xConnEngine>(cb_engine->currentData().toInt());
}

void Tdata_link::EngineChanged()
{
    const xConnEngine engine = Engine();
    const xConnFields f = ConnFieldsOf(engine);
    // Fields the engine does not use are disabled but keep their text. ConnectionString skips them
    // through the same ConnFieldsOf.
    for (QWidget *w : std::initializer_list<QWidget *>{lb_host_, ed_host})
        w->setEnabled(f.host);
    for (QWidget *w : std::initializer_list<QWidget *>{lb_port_, ed_port})
        w->setEnabled(f.port);
    for (QWidget *w : std::initializer_list<QWidget *>{lb_dsn_, cb_dsn})
        w->setEnabled(f.dsn);
    for (QWidget *w : std::initializer_list<QWidget *>{lb_database_, ed_database})
        w->setEnabled(f.database);
    btn_database_file->setEnabled(engine == xConnEngine::Access);
    lb_database_->setText(engine == xConnEngine::Access ? u"Database file:"_s : u"Database:"_s);
    lb_host_->setText(engine == xConnEngine::Oracle ? u"Data source:"_s : u"Server:"_s);
    const int port = DefaultPort(engine);
    // The placeholder shows the engine's default port, or nothing when it has none (port 0 or
    // less).
    ed_port->setPlaceholderText(port > 0 ? QString::number(port) : QString());
}

void Tdata_link::DatabaseFileClick()
{
    const QString file =
        MsgBox::OpenFileName(this, u"Select Access Database"_s, QFileInfo(ed_database->text()).absolutePath(),
                             u"Access Databases (*.mdb *.accdb);;All Files (*)"_s);
    if (!file.isEmpty())
        ed_database->setText(file);
}

bool Tdata_link::SetConnectionString(const QString &conn_str)
{
    xConnParams p;
    bool read = true;
    // An empty or unparsable string leaves p default-constructed, so the fields are emptied and
    // false is returned. A parse error goes no further than this.
    if (conn_str.trimmed().isEmpty()) {
        read = false;
    } else {
        try {
            p = ParseConnParams(conn_str);
        } catch (const xError &) {
            p = xConnParams();
            read = false;
        }
    }
    // A masked password is dropped, so the mask is never kept as the real password.
    if (p.password == kMaskedPassword)
        p.password.clear();
    cb_engine->setCurrentIndex(cb_engine->findData(int(p.engine)));
    ed_host->setText(p.host);
    ed_port->setText(p.port > 0 ? QString::number(p.port) : QString());
    cb_dsn->setCurrentText(p.dsn);
    ed_database->setText(p.database);
    ed_user->setText(p.user);
    ed_password->setText(p.password);
    extra_ = p.extra;
    // The entries without a field and the provider are kept so that ConnectionString writes them
    // back unchanged.
    provider_ = p.provider;
    return read;
}

QString Tdata_link::ConnectionString() const
{
    xConnParams p;
    p.engine = Engine();
    p.provider = provider_;
    const xConnFields f = ConnFieldsOf(p.engine);
    // Only the fields the engine uses are read. The rest stay at xConnParams defaults.
    if (f.host)
        p.host = ed_host->text().trimmed();
    if (f.port)
        p.port = ed_port->text().trimmed().toInt();
    if (f.dsn)
        p.dsn = cb_dsn->currentText().trimmed();
    if (f.database)
        p.database = ed_database->text().trimmed();
    p.user = ed_user->text().trimmed();
    // The password is not trimmed, so leading and trailing spaces stay part of it.
    p.password = ed_password->text();
    p.extra = extra_;
    return BuildConnString(p);
}

void Tdata_link::TestConnectionClick()
{
    // The testing_ flag allows only one test at a time. EndTest resets it.
    if (testing_)
        return;
    testing_ = true;
    btn_test->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The string and the timeout are copied into the work lambda, which runs on another thread and
    // does not touch the widgets.
    const QString conn_str = ConnectionString();
    const int timeout = timeout_s_ > 0 ? timeout_s_ : ConnectTimeout();
    // The number ties the watchdog below to this test, so a timer from an earlier test cannot end
    // a later one.
    const int number = ++test_number_;
    test_ = RunInBackground(
        this, [conn_str, timeout] { return TestConnection(conn_str, timeout); },
        [this](xTaskResult<xConnTestResult> &result) {
            // test_ is cleared first, so the watchdog's Valid() check sees that the test has
            // ended.
            test_ = {};
            xConnTestResult r;
            try {
                r = result.Take();
            } catch (const xError &e) {
                // An xError raised by Take becomes a failed result that carries its message.
                r = {false, e.message()};
            }
            EndTest(r);
        });
    // The drivers keep to the timeout; should one not, the window does not wait for it.
    QTimer::singleShot((timeout + 3) * 1000, this, [this, number, timeout] {
        // Nothing is done when a newer test has started or the result has already arrived.
        if (number != test_number_ || !test_.Valid())
            return;
        test_.Abandon();
        test_ = {};
        EndTest({false, u"The server did not answer within %1 seconds."_s.arg(timeout)});
    });
}

void Tdata_link::EndTest(const xConnTestResult &result)
{
    testing_ = false;
    // The button and cursor are restored before the message is shown.
    btn_test->setEnabled(true);
    unsetCursor();
    if (result.ok)
        MsgBox::Show(this, QMessageBox::Information, windowTitle(), u"Test connection succeeded"_s);
    else
        MsgBox::Warning(this, windowTitle(), u"Test connection failed.\n\n"_s + result.message);
    // The signal is sent after the message box.
    emit TestFinished(result.ok, result.message);
}
