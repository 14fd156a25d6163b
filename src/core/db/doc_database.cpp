// xDocDatabase: opening a document database and the seven facades over its tables.
#include "core/db/doc_database.h"

#include "core/db/connection.h"
#include "core/db/counters.h"
#include "core/db/schema.h"
#include "core/db/schema_meta.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Compares canonical paths when both folders exist, so links and "." or ".." parts do not matter.
// Otherwise it compares cleaned absolute paths, which drops a trailing separator: "data/" and
// "./data" match.
bool SameDirectory(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace

// Unlike OpenDatabase, the default folder filled in here has no trailing separator, and nothing is
// written back to the settings.
xDbSettings DbSettingsOf(const xRegValues &reg_vals)
{
    xDbSettings s;
    s.db_type = ReadDataSourceType(reg_vals);
    s.db_path = reg_vals.AsString(u"db_path"_s);
    s.ado_conn_str = reg_vals.AsString(u"ado_conn_str"_s);
    if (s.db_type == DataSourceType::Local && s.db_path.isEmpty())
        s.db_path = UserDataDir();
    return s;
}

xDocDatabase::xDocDatabase() = default;

// CloseDatabase destroys the facades before it drops the link.
xDocDatabase::~xDocDatabase()
{
    CloseDatabase();
}

// Each facade is null-checked because none exist before the first OpenDatabase or after
// CloseDatabase.
void xDocDatabase::CloseAll()
{
    for (auto *ds : {ds_cntrs_.get(), ds_refs_.get(), ds_folders_.get(), ds_docs_.get(), ds_d_cont_.get(),
                     ds_q_elems_.get(), ds_doc_types_.get()})
        if (ds)
            ds->Close();
}

// The facades are closed and destroyed before link_ is released. A link from xDbLink::Local is
// shared per thread and directory, so its connection ends only when the last holder lets go of it.
void xDocDatabase::CloseDatabase()
{
    CloseAll();
    ds_cntrs_.reset();
    ds_refs_.reset();
    ds_folders_.reset();
    ds_docs_.reset();
    ds_d_cont_.reset();
    ds_q_elems_.reset();
    ds_doc_types_.reset();
    link_.reset();
}

// Every facade is bound to the same link_, so they share one session and its nested transactions.
// An empty statement skips SetSQL: ds_folders_ is left without one, which is why Pack does not
// reopen it unless a statement was set later.
void xDocDatabase::BuildFacades(DataSourceType kind)
{
    auto make = [&](const QString &sql) {
        auto ds = std::make_unique<xPVXDataSet>(kind);
        ds->SetConnection(link_);
        if (!sql.isEmpty())
            ds->SetSQL(sql);
        return ds;
    };
    ds_cntrs_ = make(kCountersStatement);
    ds_refs_ = make(u"select * from referenc"_s);
    ds_folders_ = make(QString());
    ds_docs_ = make(u"select * from doc_refs"_s);
    ds_d_cont_ = make(u"select * from doc"_s);
    ds_q_elems_ = make(u"select * from fastdocs"_s);
    ds_doc_types_ = make(u"select * from doc_typs"_s);
}

void xDocDatabase::OpenDatabase(xDbSettings &settings)
{
    // Everything is torn down first, so a failure further on leaves the object with no open
    // database or with only the facades built so far.
    CloseDatabase();
    db_caption_.clear();
    if (settings.db_path.isEmpty())
        settings.db_path = UserDataDir() + u'/'; // stored with its trailing separator
    db_type_ = settings.db_type;
    provider_kind_ = RecognizeProvider(db_type_, settings.ado_conn_str);

    if (db_type_ == DataSourceType::Local) {
        const QString dir = settings.db_path;
        const QString file = QDir(dir).filePath(QString::fromLatin1(kLocalDatabaseFile));
        // dir still carries its trailing separator here; SameDirectory cleans it away before
        // comparing with UserDataDir().
        if (!QFileInfo::exists(file)) {
            // The default database is made on first use, so the program works out of the box; a
            // folder the user named is never filled with a database unasked.
            if (!SameDirectory(dir, UserDataDir()))
                throw xError(u"There is no document database in the folder \"%1\""_s.arg(
                    QDir::toNativeSeparators(dir)));
            ::CreateDatabase(dir, DataSourceType::Local);
        }
        location_ = dir;
        link_ = xDbLink::Local(dir);
        BuildFacades(DataSourceType::Local);
        db_caption_ = dir;
        // A database that can only be read keeps what it has: the features that need a missing addition
        // do without it, as they do where a server refuses to make one.
        if (!link_->IsReadOnly()) {
            // Both steps write to the database. Begin throws on a read-only link, so they are
            // skipped there.
            UpgradeLocalDatabase(*link_);
            MigrateSchema(*link_);
        }
        // ds_cntrs, ds_folders and ds_d_cont stay closed until someone opens them.
        ds_refs_->Open();
        ds_docs_->Open();
        ds_q_elems_->Open();
        ds_doc_types_->Open();
    } else {
        location_ = settings.ado_conn_str;
        link_ = xDbLink::Server(settings.ado_conn_str);
        BuildFacades(DataSourceType::Server);
        db_caption_ = u"OLE DB"_s + ProviderLabel(provider_kind_);
        // A server connection is never marked read-only, so the migration always runs. ds_docs is
        // not opened for a server.
        MigrateSchema(*link_);
        ds_refs_->Open();
        ds_q_elems_->Open();
        ds_doc_types_->Open();
    }
    // The document store (doc_saver) and the folder tree are built on these facades by the window.
}

void xDocDatabase::OpenDatabase(xRegValues &reg_vals)
{
    xDbSettings s;
    s.db_type = ReadDataSourceType(reg_vals);
    s.db_path = reg_vals.AsString(u"db_path"_s);
    s.ado_conn_str = reg_vals.AsString(u"ado_conn_str"_s);
    // The timeout is set before the connection is made inside OpenDatabase, so that connection
    // uses it.
    SetConnectTimeout(reg_vals.AsInteger(u"conn_timeout"_s));
    const bool path_was_empty = s.db_path.isEmpty();
    try {
        OpenDatabase(s);
    } catch (...) {
        // The inner call fills db_path before anything that can throw, so the default folder is
        // stored even when opening fails.
        if (path_was_empty)
            reg_vals.Set(u"db_path"_s, s.db_path);
        throw;
    }
    if (path_was_empty)
        reg_vals.Set(u"db_path"_s, s.db_path);
}

void xDocDatabase::CreateDatabase(const QString &location, DataSourceType db_type)
{
    // Only the facades are closed. link_ stays, so the global ::CreateDatabase runs while this
    // object still holds its connection.
    CloseAll();
    ::CreateDatabase(location, db_type);
}

void xDocDatabase::Pack()
{
    // Only a local database is packed. When link_ is set, BuildFacades has run, so the facades
    // dereferenced below exist.
    if (!link_ || db_type_ != DataSourceType::Local)
        return;
    for (auto *ds : {ds_refs_.get(), ds_folders_.get(), ds_docs_.get(), ds_d_cont_.get()})
        ds->Close();
    PackDatabase(*link_);
    // ds_d_cont is closed for the pack but not reopened. ds_cntrs, ds_q_elems and ds_doc_types are
    // not touched.
    for (auto *ds : {ds_refs_.get(), ds_folders_.get(), ds_docs_.get()})
        if (!ds->SQLText().trimmed().isEmpty())
            ds->Open();
}

xDbInfo xDocDatabase::Information()
{
    if (!link_)
        throw xError(u"No document database is open"_s);
    xDbInfo info;
    if (db_type_ == DataSourceType::Local) {
        info.location = location_;
        info.size = LocalDatabaseSize(location_);
    } else {
        // A connection string may carry a password, so it is masked. The size of a server database
        // is reported as -1.
        info.location = MaskPasswords(location_);
        info.size = -1;
    }
    info.documents = CountRows(*ds_docs_, u"doc_refs"_s);
    info.folders = CountRows(*ds_folders_, u"folders"_s);
    return info;
}

std::unique_ptr<xPVXDataSet> xDocDatabase::NewDataSet(const QString &sql) const
{
    if (!IsOpen())
        throw xError(u"No document database is open"_s);
    // The record set takes its kind from db_type_ and shares link_, so it runs inside whatever
    // transaction the link has open.
    auto ds = std::make_unique<xPVXDataSet>(db_type_);
    ds->SetConnection(link_);
    ds->SetSQL(sql);
    return ds;
}

std::unique_ptr<xPVXDataSet> xDocDatabase::OpenDataSet(const QString &sql, const QVariantHash &params) const
{
    auto ds = NewDataSet(sql);
    ds->SetParams(params);
    ds->Open();
    return ds;
}

void xDocDatabase::ExecSQL(const QString &sql, const QVariantHash &params) const
{
    // The record set is used for one statement and destroyed on return.
    auto ds = NewDataSet(sql);
    ds->SetParams(params);
    ds->ExecSQL();
}
