// xDocDatabase: the open document database of a window or a command: its connection, the seven
// record-set facades (one per table) and the operations that open, create, pack and describe it.
#pragma once

#include "core/db/kinds.h"
#include "core/db/maintenance.h"
#include "core/db/pvx_dataset.h"

#include <QString>
#include <memory>

class xRegValues;

// Where the database is, as the settings "db_type", "db_path" and "ado_conn_str" say.
struct xDbSettings
{
    DataSourceType db_type = DataSourceType::Local;
    QString db_path;
    QString ado_conn_str;
};

// The settings as they name a database, an empty "db_path" of a local database being the user data folder.
xDbSettings DbSettingsOf(const xRegValues &reg_vals);

class xDocDatabase
{
public:
    xDocDatabase();
    ~xDocDatabase();
    xDocDatabase(const xDocDatabase &) = delete;
    xDocDatabase &operator=(const xDocDatabase &) = delete;

    // Closes and destroys the facades of the previous database, then opens the one the settings name.
    // An empty db_path becomes the user data folder (and is written back into settings). A local
    // database at that default folder is created on first use; any other folder must hold one.
    // Local: the upgrade runs, then ds_refs, ds_docs, ds_q_elems and ds_doc_types are opened.
    // Server: ds_refs, ds_q_elems and ds_doc_types are opened. Throws xError; the facades built so far
    // stay as they are.
    void OpenDatabase(xDbSettings &settings);
    // The same from the settings store ("db_path" is stored when it was empty); "conn_timeout" becomes
    // the connection timeout of this run.
    void OpenDatabase(xRegValues &reg_vals);

    // Closes and destroys every facade and drops the connection.
    void CloseDatabase();
    // Closes every facade (they stay and can be opened again).
    void CloseAll();
    bool IsOpen() const { return link_ != nullptr; }
    // The open database can only be read (a local database on read-only media or of another user).
    bool IsReadOnly() const { return link_ && link_->IsReadOnly(); }

    // Makes a new empty database at location (see ::CreateDatabase) after closing every facade.
    // The facades stay closed until the next OpenDatabase.
    void CreateDatabase(const QString &location, DataSourceType db_type);

    // "&Pack": on a local database closes ds_refs, ds_folders, ds_docs and ds_d_cont, runs VACUUM
    // (errors swallowed) and opens again those of ds_refs, ds_folders, ds_docs that hold a statement.
    void Pack();
    // Location (passwords masked), size, documents and folders of the open database.
    xDbInfo Information();

    // A record set of its own on the open connection (the caller owns it), holding sql; throws when no
    // database is open.
    std::unique_ptr<xPVXDataSet> NewDataSet(const QString &sql) const;
    // The same, opened with the statement's :name parameters bound.
    std::unique_ptr<xPVXDataSet> OpenDataSet(const QString &sql, const QVariantHash &params) const;
    // Runs one statement with :name parameters bound on the open connection.
    void ExecSQL(const QString &sql, const QVariantHash &params = {}) const;

    const QString &db_caption() const { return db_caption_; }
    DataSourceType db_type() const { return db_type_; }
    int ProviderKind() const { return provider_kind_; }
    QString Location() const { return location_; }
    std::shared_ptr<xDbLink> Link() const { return link_; }

    xPVXDataSet *ds_cntrs() const { return ds_cntrs_.get(); }
    xPVXDataSet *ds_refs() const { return ds_refs_.get(); }
    xPVXDataSet *ds_folders() const { return ds_folders_.get(); }
    xPVXDataSet *ds_docs() const { return ds_docs_.get(); }
    xPVXDataSet *ds_d_cont() const { return ds_d_cont_.get(); }
    xPVXDataSet *ds_q_elems() const { return ds_q_elems_.get(); }
    xPVXDataSet *ds_doc_types() const { return ds_doc_types_.get(); }

private:
    void BuildFacades(DataSourceType kind);

    std::shared_ptr<xDbLink> link_;
    std::unique_ptr<xPVXDataSet> ds_cntrs_, ds_refs_, ds_folders_, ds_docs_, ds_d_cont_, ds_q_elems_,
        ds_doc_types_;
    QString db_caption_;
    QString location_;
    DataSourceType db_type_ = DataSourceType::Local;
    int provider_kind_ = 0;
};
