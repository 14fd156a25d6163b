// Passwords of server connections in the system keyring: QtKeychain jobs run on a thread of their own (its
// job queue is not thread-safe and its jobs need an event loop), and passwords read once are remembered
// for the run.
#include "core/db/conn_secrets.h"

#include "core/db/conn_string.h"
#include "core/db/connection.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// A stored setting carries the marker entry "Password Store=keyring" in place of its password.
// kMaskedPassword is what the dialog shows instead of a real password.
const QString kKeyringMarkerKey = u"Password Store"_s;
const QString kKeyringMarkerValue = u"keyring"_s;
const QString kMaskedPassword = u"********"_s;

namespace {

// The keyring's name for the program's items.
const QString kService = u"Folioquell"_s;
// A job that needs the user (an unlock prompt) may take a while; a keyring that never answers must not
// stop the program for good.
constexpr int kJobTimeoutMs = 60000;

QMutex g_cache_mutex;
// The cache is keyed by KeyringKeyOf, the connection string without its secrets. The mutex guards
// it because passwords are stored and read from any thread.
QHash<QString, QString> g_cache; // keyring key -> password

void Remember(const QString &key, const QString &password)
{
    QMutexLocker lock(&g_cache_mutex);
    g_cache.insert(key, password);
}

// When the key is not cached, the function returns false and leaves *password untouched.
bool Remembered(const QString &key, QString *password)
{
    QMutexLocker lock(&g_cache_mutex);
    const auto it = g_cache.constFind(key);
    if (it == g_cache.constEnd())
        return false;
    *password = *it;
    return true;
}

void Forget(const QString &key)
{
    QMutexLocker lock(&g_cache_mutex);
    g_cache.remove(key);
}

bool IsMarker(const ConnToken &t)
{
    // The key must match exactly apart from case. The value is trimmed first, so "keyring " also
    // counts.
    return t.key.compare(kKeyringMarkerKey, Qt::CaseInsensitive) == 0 &&
           t.value.trimmed().compare(kKeyringMarkerValue, Qt::CaseInsensitive) == 0;
}

// Both password spellings and the marker are removed, so one connection gives the same keyring key
// whether its text holds a password, the marker or neither.
ConnString WithoutSecrets(const QString &conn_str)
{
    ConnString cs = ConnString::Parse(conn_str);
    cs.remove(u"Password"_s);
    cs.remove(u"Pwd"_s);
    cs.remove(kKeyringMarkerKey);
    return cs;
}

QString PasswordOf(const ConnString &cs)
{
    // The password is the first value that cs.firstValue finds under Password or Pwd.
    return cs.firstValue({u"Password"_s, u"Pwd"_s});
}

struct JobResult
{
    // finished stays false in results made here without a job, namely the timeout and
    // no-application cases.
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString error_text;
    QString data;
};

enum class JobKind
{
    Read,
    Write,
    Delete
};

// The thread every keychain job runs on, with the event loop that serves them; made on first need and
// ended with the application.
QMutex g_keyring_mutex;
QThread *g_keyring_thread = nullptr;
QObject *g_keyring_home = nullptr; // lives on the thread: jobs are started through it

void EndKeyringThread()
{
    // This runs as a post routine when the application ends. quit stops the thread's event loop,
    // and the thread then gets up to five seconds to finish its last job.
    QMutexLocker lock(&g_keyring_mutex);
    if (!g_keyring_thread)
        return;
    g_keyring_thread->quit();
    // A keyring that never answers keeps the thread; it is left to the end of the process then.
    if (g_keyring_thread->wait(5000)) {
        delete g_keyring_home;
        delete g_keyring_thread;
    }
    g_keyring_home = nullptr;
    g_keyring_thread = nullptr;
}

QObject *KeyringHome()
{
    QMutexLocker lock(&g_keyring_mutex);
    // The thread is created under the mutex, so threads asking at the same time share one. The
    // home object is moved onto the thread before it starts, so calls queued to it run there. The
    // post routine is registered only on this creation path.
    if (!g_keyring_thread) {
        g_keyring_thread = new QThread;
        g_keyring_thread->setObjectName(u"keyring"_s);
        g_keyring_home = new QObject;
        g_keyring_home->moveToThread(g_keyring_thread);
        g_keyring_thread->start();
        qAddPostRoutine(EndKeyringThread);
    }
    return g_keyring_home;
}

// Starts one keychain job on the keyring thread; done gets its result there.
void StartJob(JobKind kind, const QString &key, const QString &data, std::function<void(JobResult)> done)
{
    QKeychain::Job *job = nullptr;
    if (kind == JobKind::Read) {
        job = new QKeychain::ReadPasswordJob(kService);
    } else if (kind == JobKind::Write) {
        auto *w = new QKeychain::WritePasswordJob(kService);
        w->setTextData(data);
        job = w;
    } else {
        job = new QKeychain::DeletePasswordJob(kService);
    }
    // With auto-delete set, the job deletes itself after it finishes, so nothing here owns it.
    job->setAutoDelete(true);
    job->setKey(key);
    // The job is the connection's context, so the handler runs on the keyring thread, where the
    // job was made.
    QObject::connect(job, &QKeychain::Job::finished, job, [kind, done = std::move(done)](QKeychain::Job *j) {
        JobResult result;
        result.finished = true;
        result.error = j->error();
        result.error_text = j->errorString();
        // Text data is taken only from a read that succeeded.
        if (kind == JobKind::Read && result.error == QKeychain::NoError)
            result.data = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
        done(result);
    });
    job->start();
}

// Runs the job on the keyring thread and waits for its answer, from any thread (the window's too, which
// runs no event loop meanwhile), never longer than the job's limit.
JobResult RunJob(JobKind kind, const QString &key, const QString &data)
{
    // Without a QCoreApplication, no thread is started and the job is reported as
    // NoBackendAvailable.
    if (!QCoreApplication::instance()) {
        JobResult r;
        r.error = QKeychain::NoBackendAvailable;
        r.error_text = u"the program has no event loop to talk to the keyring"_s;
        return r;
    }
    struct Shared
    {
        QSemaphore done;
        JobResult result;
    };
    // The caller and the job's callback share ownership of this state. A callback that arrives
    // after the caller gave up therefore still writes into live memory, though nobody reads it.
    auto shared = std::make_shared<Shared>();
    // The job is created and started on the keyring thread. The caller blocks on the semaphore
    // rather than on an event loop.
    QMetaObject::invokeMethod(
        KeyringHome(),
        [shared, kind, key, data] {
            StartJob(kind, key, data, [shared](const JobResult &result) {
                shared->result = result;
                shared->done.release();
            });
        },
        Qt::QueuedConnection);
    // The wait lasts at most kJobTimeoutMs, that is 60000 ms, which the message gives as 60
    // seconds.
    if (!shared->done.tryAcquire(1, kJobTimeoutMs)) {
        // The keyring may still answer; the job then cleans up after itself.
        JobResult r;
        r.error = QKeychain::OtherError;
        r.error_text = u"the keyring did not answer within %1 seconds"_s.arg(kJobTimeoutMs / 1000);
        return r;
    }
    return shared->result;
}

// The location a message may name: the connection without its password.
QString ShownLocation(const QString &conn_str)
{
    // Text that KeyringKeyOf cannot parse gives an empty location rather than the field's raw
    // text.
    try {
        return KeyringKeyOf(conn_str);
    } catch (const xError &) {
        return QString();
    }
}

} // namespace

bool HasKeyringMarker(const QString &conn_str)
{
    QString error;
    const QList<ConnToken> tokens = ScanConnString(conn_str, &error);
    // Text that does not scan never counts as carrying the marker.
    if (!error.isEmpty())
        return false;
    bool marker = false;
    for (const ConnToken &t : tokens) {
        // A non-empty password value wins over the marker, so a string with a typed password and
        // the marker is treated as having no marker.
        if (IsPasswordKey(t.key) && !t.value.isEmpty())
            return false;
        if (IsMarker(t))
            marker = true;
    }
    return marker;
}

QString KeyringKeyOf(const QString &conn_str)
{
    return WithoutSecrets(conn_str).toString();
}

bool KeyringAvailable()
{
    // The keyring counts as available when one of the service names is registered on the session
    // bus, or when the bus can start one of them. Without a session bus it is never available.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface *iface = bus.interface();
    if (!iface)
        return false;
    const QStringList services{u"org.freedesktop.secrets"_s, u"org.kde.kwalletd6"_s, u"org.kde.kwalletd5"_s};
    for (const QString &s : services) {
        if (iface->isServiceRegistered(s).value())
            return true;
    }
    // A keyring that the bus starts on demand counts too.
    const QDBusReply<QStringList> activatable = iface->call(u"ListActivatableNames"_s);
    if (activatable.isValid()) {
        for (const QString &s : services) {
            if (activatable.value().contains(s))
                return true;
        }
    }
    return false;
}

xStoredConnString StoreConnStringPassword(const QString &conn_str)
{
    xStoredConnString out;
    out.setting = conn_str;
    QString scan_error;
    const QList<ConnToken> tokens = ScanConnString(conn_str, &scan_error);
    // Text that does not scan, or that has no '=', is returned unchanged with password_in_file
    // false.
    if (!scan_error.isEmpty() || !conn_str.contains(u'='))
        return out; // a data link file's path, or text the opening will report
    const ConnString cs = ConnString::Parse(conn_str);
    const QString password = PasswordOf(cs);
    // Without a password there is nothing to store, and the setting stays as given.
    if (password.isEmpty())
        return out;
    // password_in_file becomes true as soon as a password exists. It stays true when no keyring
    // can be reached or the write fails, with keyring_error set only in the second case.
    out.password_in_file = true;
    if (!KeyringAvailable())
        return out;
    const QString key = KeyringKeyOf(conn_str);
    const JobResult r = RunJob(JobKind::Write, key, password);
    if (r.error != QKeychain::NoError) {
        out.keyring_error = r.error_text.isEmpty() ? u"the keyring refused the password"_s : r.error_text;
        return out;
    }
    // The password is cached after a successful write, so restoring this connection later in the
    // run needs no keyring read.
    Remember(key, password);
    // The saved setting becomes the connection without Password or Pwd, plus the marker entry.
    ConnString stored = WithoutSecrets(conn_str);
    stored.set(kKeyringMarkerKey, kKeyringMarkerValue);
    out.setting = stored.toString();
    out.in_keyring = true;
    out.password_in_file = false;
    return out;
}

QString RestoreConnStringPassword(const QString &setting)
{
    // A setting without the marker, or with a typed password, is returned as it is. Otherwise the
    // cache is tried before the keyring. The error messages name the key, which holds no password.
    if (!HasKeyringMarker(setting))
        return setting;
    const QString key = KeyringKeyOf(setting);
    QString password;
    if (!Remembered(key, &password)) {
        if (!KeyringAvailable())
            throw xError(u"The password of the data source \"%1\" is kept in the system keyring, but no "
                         u"keyring (Secret Service) can be reached. Start the keyring, or give the "
                         u"password again with Database > Open."_s.arg(key));
        const JobResult r = RunJob(JobKind::Read, key, QString());
        if (r.error == QKeychain::EntryNotFound)
            throw xError(u"The system keyring holds no password for the data source \"%1\". Give the "
                         u"password again with Database > Open."_s.arg(key));
        if (r.error != QKeychain::NoError)
            throw xError(u"The password of the data source \"%1\" cannot be read from the system "
                         u"keyring: %2."_s.arg(key, r.error_text));
        password = r.data;
        Remember(key, password);
    }
    // Swapping the marker for a Password entry gives a string that opens like one typed with its
    // password.
    ConnString cs = ConnString::Parse(setting);
    cs.remove(kKeyringMarkerKey);
    cs.set(u"Password"_s, password);
    return cs.toString();
}

void ClearKeyringCache()
{
    QMutexLocker lock(&g_cache_mutex);
    g_cache.clear();
}

bool DeleteKeyringPassword(const QString &conn_str)
{
    const QString key = KeyringKeyOf(conn_str);
    // The cached password is dropped first, so it goes even when no keyring can be reached and the
    // result is false.
    Forget(key);
    if (!KeyringAvailable())
        return false;
    const JobResult r = RunJob(JobKind::Delete, key, QString());
    // EntryNotFound counts as success, since nothing is left to delete.
    return r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound;
}

xConnSettingWritten StoreConnectionSetting(xRegValues &reg_vals, const QString &conn_str)
{
    xConnSettingWritten out;
    out.stored = StoreConnStringPassword(conn_str);
    // The setting is always written, whether or not the password went to the keyring.
    reg_vals.Set(u"ado_conn_str"_s, out.stored.setting);
    if (!out.stored.password_in_file)
        return out;
    const QString file = QDir::toNativeSeparators(reg_vals.FilePath());
    // A failed keyring write is reported every time. The notice that no keyring exists is given
    // only once, which is recorded under pwd_notice_shown.
    if (!out.stored.keyring_error.isEmpty()) {
        out.tell_user = true;
        out.notice = u"The password of the data source could not be stored in the system keyring (%1). It "
                     u"is kept in the settings file %2, which only you can read."_s.arg(
                         out.stored.keyring_error, file);
        return out;
    }
    if (reg_vals.AsBoolean(u"pwd_notice_shown"_s))
        return out;
    reg_vals.Set(u"pwd_notice_shown"_s, true);
    out.tell_user = true;
    out.notice = u"No system keyring (Secret Service) is available, so the password of the data source is "
                 u"kept in the settings file %1, which only you can read. This is said once."_s.arg(file);
    return out;
}

void xMaskedConnString::Set(const QString &conn_str)
{
    // source_ keeps the text as given and shown_ is what the field displays. Text that does not
    // scan is shown unchanged.
    source_ = conn_str;
    password_.clear();
    shown_ = conn_str;
    QString scan_error;
    const QList<ConnToken> tokens = ScanConnString(conn_str, &scan_error);
    if (!scan_error.isEmpty())
        return;
    // A keyring setting holds no password in its text, so a masked Password entry is added for
    // display only.
    if (HasKeyringMarker(conn_str)) {
        ConnString cs = WithoutSecrets(conn_str);
        cs.set(u"Password"_s, kMaskedPassword);
        shown_ = cs.toString();
        return;
    }
    for (const ConnToken &t : tokens) {
        // When several password entries have values, the last non-empty one is remembered.
        if (IsPasswordKey(t.key) && !t.value.isEmpty())
            password_ = t.value;
    }
    if (!password_.isEmpty())
        shown_ = MaskPasswords(conn_str); // only the values change; the rest stays as written
}

// Any xError from Unmask, such as an unknown or unreadable keyring password, leaves the field's
// text as it is.
QString xMaskedConnString::UnmaskedOrAsShown(const QString &field_text) const
{
    try {
        return Unmask(field_text);
    } catch (const xError &) {
        return field_text;
    }
}

QString xMaskedConnString::Unmask(const QString &field_text) const
{
    QString scan_error;
    const QList<ConnToken> tokens = ScanConnString(field_text, &scan_error);
    if (!scan_error.isEmpty())
        return field_text;
    bool masked = false;
    for (const ConnToken &t : tokens) {
        if (IsPasswordKey(t.key) && t.value == kMaskedPassword)
            masked = true;
    }
    // A field in which no password entry still shows the mask is returned as typed; the user has
    // replaced or removed the password.
    if (!masked)
        return field_text;
    QString password = password_;
    // With no password remembered, a keyring setting has its password read back through
    // RestoreConnStringPassword, which may throw.
    if (password.isEmpty() && HasKeyringMarker(source_))
        password = PasswordOf(ConnString::Parse(RestoreConnStringPassword(source_)));
    if (password.isEmpty())
        throw xError(u"The connection string \"%1\" shows a hidden password that is not known any more; type "
                     u"the password again."_s.arg(ShownLocation(field_text)));
    QString text = field_text;
    // Replacements run from the last token to the first so that earlier offsets stay valid. For
    // example, swapping the 8 asterisks for a 12-character quoted value shifts everything after it
    // by 4.
    for (qsizetype i = tokens.size() - 1; i >= 0; --i) {
        const ConnToken &t = tokens[i];
        if (IsPasswordKey(t.key) && t.value == kMaskedPassword)
            text.replace(t.value_begin, t.value_end - t.value_begin, QuoteConnValue(password));
    }
    return text;
}
