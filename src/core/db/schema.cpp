// Creation statements of the seven tables per provider kind, and CreateDatabase.
#include "core/db/schema.h"

#include "core/db/catalog.h"
#include "core/db/connection.h"
#include "core/db/db_link.h"
#include "core/db/icon_work_table.h"
#include "core/db/pvx_dataset.h"
#include "core/db/schema_meta.h"
#include "core/db/text_table.h"
#include "core/shell/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

// Built once, on the first call, as a function-local static. Order matters: the first
// kOriginalDocumentTypes (15) entries come first and the later formats follow. CreateDatabase
// writes the rows in this order.
const QVector<xDefaultDocType> &DefaultDocumentTypes()
{
    static const QVector<xDefaultDocType> types = {
        {u".WRI"_s, DocumentKind::Ole, u"WordPad Documents"_s, u"WordPad.Document"_s},
        {u".DOC"_s, DocumentKind::Ole, u"Microsoft Word Documents"_s, u"Word.Document"_s},
        {u".XLS"_s, DocumentKind::Ole, u"Microsoft Excel Workbooks"_s, u"Excel.Sheet"_s},
        {u".PPT"_s, DocumentKind::Ole, u"PowerPoint Presentation"_s, u"PowerPont.Show"_s},
        {u".PSD"_s, DocumentKind::Ole, u"Adobe Photoshop Images"_s, u"Photoshop.Image"_s},
        {u".CDR"_s, DocumentKind::Ole, u"CorelDraw Images"_s, u"CorelDRAW.Graphic"_s},
        {u".WPD"_s, DocumentKind::Ole, u"WordPerfect Documents"_s, u"WordPerfect.Document"_s},
        {u".PDF"_s, DocumentKind::Pdf, u"Adobe PDF Documents"_s, u"PVX.PDF"_s},
        {u".JPG"_s, DocumentKind::Image, u"JPG Images"_s, u"PVX.Image"_s},
        {u".PCX"_s, DocumentKind::Image, u"PCX Images"_s, u"PVX.Image"_s},
        {u".TGA"_s, DocumentKind::Image, u"TGA Images"_s, u"PVX.Image"_s},
        {u".BMP"_s, DocumentKind::Image, u"BMP Images"_s, u"PVX.Image"_s},
        {u".GIF"_s, DocumentKind::Image, u"GIF Images"_s, u"PVX.Image"_s},
        {u".PNG"_s, DocumentKind::Image, u"PNG Images"_s, u"PVX.Image"_s},
        {u".TIF"_s, DocumentKind::Image, u"TIFF Images"_s, u"PVX.Image"_s},
        // The formats of a Linux desktop, after the fifteen of the original. Their names differ from every
        // name above (SQL Server keys the table by type_name); the ProgIDs are those their documents are
        // stored under, so each export offers its own format. .PNG is among the fifteen already.
        {u".DOCX"_s, DocumentKind::Ole, u"Word Documents"_s, u"Word.Document.12"_s},
        {u".XLSX"_s, DocumentKind::Ole, u"Excel Workbooks"_s, u"Excel.Sheet.12"_s},
        {u".PPTX"_s, DocumentKind::Ole, u"PowerPoint Presentations"_s, u"PowerPoint.Show.12"_s},
        {u".ODT"_s, DocumentKind::Ole, u"OpenDocument Texts"_s, u"LibreOffice.WriterDocument.1"_s},
        {u".ODS"_s, DocumentKind::Ole, u"OpenDocument Spreadsheets"_s, u"LibreOffice.CalcDocument.1"_s},
        {u".ODP"_s, DocumentKind::Ole, u"OpenDocument Presentations"_s, u"LibreOffice.ImpressDocument.1"_s},
        {u".RTF"_s, DocumentKind::Ole, u"Rich Text Documents"_s, u"Word.RTF.8"_s},
        {u".TXT"_s, DocumentKind::Ole, u"Text Documents"_s, u"Package"_s},
        {u".JPEG"_s, DocumentKind::Image, u"JPEG Images"_s, u"PVX.Image"_s},
        {u".TIFF"_s, DocumentKind::Image, u"TIFF Image Files"_s, u"PVX.Image"_s},
    };
    return types;
}

namespace {

// Column types of the three tables whose statements differ by provider kind.
struct Dialect
{
    bool upper;    // table and column names in upper case
    QString icon;  // fastdocs.icon
    QString notes; // doc_refs.notes
    QString stamp; // d_created, d_modified
    // Column type of doc_refs.l_icon. Only the Oracle kind gives it a different type from s_icon.
    QString l_icon;
    QString s_icon;
    QString document; // doc.document
    bool not_null;    // progid, doc_id, id
    // When true, doc gets "primary key (id)" inside its create statement. Only the MySQL and
    // PostgreSQL kinds set it.
    bool doc_primary_key;
};

// Values are positional, in field order: upper, icon, notes, stamp, l_icon, s_icon, document,
// not_null, doc_primary_key. Every kind not listed falls to the default, which uses BLOB types and
// neither not-null nor a primary key.
Dialect DialectOf(int kind)
{
    switch (kind) {
    case kProviderLocal:
        return {true,           u"BLOB(1,2)"_s, u"BLOB(1,2)"_s, u"TIMESTAMP"_s, u"BLOB(1,2)"_s,
                u"BLOB(1,2)"_s, u"BLOB(1,2)"_s, false,          false};
    case kProviderAccess:
        return {true,
                u"LONGBINARY"_s,
                u"VARBINARY"_s,
                u"TIMESTAMP"_s,
                u"LONGBINARY"_s,
                u"LONGBINARY"_s,
                u"LONGBINARY"_s,
                false,
                false};
    case kProviderSqlServer:
        return {true, u"IMAGE"_s, u"IMAGE"_s, u"DATETIME"_s, u"IMAGE"_s, u"IMAGE"_s, u"IMAGE"_s, true, false};
    case kProviderOracle:
        return {false,     u"LONG RAW"_s, u"RAW(2000)"_s, u"DATE"_s, u"LONG RAW"_s,
                u"BLOB"_s, u"LONG RAW"_s, true,           false};
    case kProviderMySQL:
        return {false, u"BLOB"_s, u"BLOB"_s, u"TIMESTAMP"_s, u"BLOB"_s, u"BLOB"_s, u"LONGBLOB"_s, true, true};
    case kProviderPostgreSQL:
        return {false,      u"bytea"_s, u"bytea"_s, u"TIMESTAMP"_s, u"bytea"_s, u"bytea"_s,
                u"bytea"_s, true,       true};
    default:
        return {false, u"BLOB"_s, u"BLOB"_s, u"TIMESTAMP"_s, u"BLOB"_s, u"BLOB"_s, u"BLOB"_s, false, false};
    }
}

struct ColDef
{
    QString name;
    QString type;
    // When set, CreateTable appends " not null" to the column definition.
    bool not_null = false;
};

// Builds one create statement. Example: table "referenc", column {folder_id, INTEGER, true}, upper
// false gives "create table referenc (folder_id INTEGER not null)". With upper true, the names
// become FOLDER_ID and REFERENC, but types are never changed. table_options is appended after the
// closing parenthesis.
QString CreateTable(const QString &table, const QVector<ColDef> &cols, bool upper,
                    bool primary_key_id = false, const QString &table_options = {})
{
    QStringList defs;
    for (const ColDef &c : cols)
        defs.append((upper ? c.name.toUpper() : c.name) + u' ' + c.type +
                    (c.not_null ? u" not null"_s : QString()));
    if (primary_key_id)
        defs.append(upper ? u"primary key (ID)"_s : u"primary key (id)"_s);
    return u"create table "_s + (upper ? table.toUpper() : table) + u" ("_s + defs.join(u", "_s) + u')' +
           table_options;
}

// Doubles every single quote and wraps the result in quotes, so O'Neil becomes 'O''Neil'. Only the
// default type values pass through here before being spliced into INSERT text.
QString SqlLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\'', u"''"_s);
    return u'\'' + escaped + u'\'';
}

} // namespace

// Unlisted kinds are folded into kProviderOther. DialectOf and every later kind comparison then
// see a single value.
xCreateScript CreateDatabaseScript(int kind)
{
    switch (kind) {
    case kProviderLocal:
    case kProviderAccess:
    case kProviderSqlServer:
    case kProviderOracle:
    case kProviderMySQL:
    case kProviderPostgreSQL:
        break;
    default:
        kind = kProviderOther;
    }
    const Dialect d = DialectOf(kind);
    // The local kind is the only one that gets a wider f_name (50) and nullable key columns in the
    // four lower-case tables.
    const bool local = kind == kProviderLocal;
    // MariaDB/MySQL would take the server's default character set (often latin1), which cannot hold
    // Cyrillic, CJK or emoji names: every table holds full UTF-8.
    const QString opts = kind == kProviderMySQL ? u" CHARACTER SET utf8mb4"_s : QString();
    xCreateScript s;

    // MariaDB/MySQL on Linux tells table names apart by case, so its tables (created in lower case)
    // are dropped in lower case; elsewhere the names are the same either way.
    const QStringList tables = {u"FOLDERS"_s,  u"FASTDOCS"_s, u"DOC_REFS"_s, u"DOC"_s,
                                u"REFERENC"_s, u"COUNTERS"_s, u"DOC_TYPS"_s};
    // Only MySQL and PostgreSQL drop lower-case names. The others drop the upper-case list as
    // written.
    const bool lower_drops = kind == kProviderMySQL || kind == kProviderPostgreSQL;
    for (const QString &t : tables)
        s.drops.append(u"drop table "_s + (lower_drops ? t.toLower() : t));

    const QString i = u"INTEGER"_s;
    // fastdocs, doc_refs and doc take their name case and blob types from the dialect. The four
    // tables after them are always created in lower case.
    s.statements.append(CreateTable(
        u"fastdocs"_s,
        {{u"name"_s, u"VARCHAR(40)"_s}, {u"progid"_s, u"VARCHAR(40)"_s, d.not_null}, {u"icon"_s, d.icon}},
        d.upper, false, opts));
    s.statements.append(CreateTable(u"doc_refs"_s,
                                    {{u"folder_id"_s, i},
                                     {u"doc_id"_s, i, d.not_null},
                                     {u"doc_name"_s, u"VARCHAR(80)"_s},
                                     {u"doc_type"_s, u"VARCHAR(30)"_s},
                                     {u"notes"_s, d.notes},
                                     {u"d_created"_s, d.stamp},
                                     {u"d_modified"_s, d.stamp},
                                     {u"l_icon"_s, d.l_icon},
                                     {u"s_icon"_s, d.s_icon},
                                     {u"compressed"_s, i},
                                     {u"doc_size"_s, i},
                                     {u"printable"_s, i}},
                                    d.upper, false, opts));
    s.statements.append(CreateTable(u"doc"_s,
                                    {{u"name"_s, u"VARCHAR(40)"_s},
                                     {u"id"_s, i, d.not_null},
                                     {u"document"_s, d.document},
                                     {u"doc_type"_s, u"VARCHAR(40)"_s},
                                     {u"compressed"_s, i}},
                                    d.upper, d.doc_primary_key, opts));

    // folders.f_access holds a folder's password digest.
    const bool nn = !local;
    s.statements.append(CreateTable(u"folders"_s,
                                    {{u"f_name"_s, local ? u"VARCHAR(50)"_s : u"VARCHAR(30)"_s},
                                     {u"f_id"_s, i, nn},
                                     {u"f_parent"_s, i},
                                     {u"f_access"_s, u"VARCHAR(32)"_s}},
                                    false, false, opts));
    s.statements.append(
        CreateTable(u"referenc"_s, {{u"folder_id"_s, i, nn}, {u"doc_id"_s, i, nn}}, false, false, opts));
    s.statements.append(CreateTable(u"counters"_s,
                                    {{u"cntr_name"_s, u"VARCHAR(20)"_s, nn}, {u"cntr_value"_s, i, nn}}, false,
                                    false, opts));
    s.statements.append(CreateTable(u"doc_typs"_s,
                                    {{u"doc_ext"_s, u"VARCHAR(6)"_s},
                                     {u"doc_type"_s, i},
                                     {u"type_name"_s, u"VARCHAR(40)"_s, nn},
                                     {u"progid"_s, u"VARCHAR(40)"_s, nn},
                                     {u"use_exted"_s, i},
                                     {u"exted_cmd"_s, u"VARCHAR(200)"_s}},
                                    false, false, opts));

    // Both counter rows start at 1, after the indexes on the id columns that lookups join on.
    s.statements.append({
        u"create index ff_id on folders (f_id)"_s,
        u"create index dfolder_id on doc_refs (folder_id)"_s,
        u"create index ddoc_id on doc_refs (doc_id)"_s,
        u"create index did on doc (id)"_s,
        u"create index rdoc_id on referenc (doc_id)"_s,
        u"create index rfolder_id on referenc (folder_id)"_s,
        u"insert into counters (cntr_name, cntr_value) values ('folders_counter', 1)"_s,
        u"insert into counters (cntr_name, cntr_value) values ('documents_counter', 1)"_s,
    });
    // SQL Server alone gets primary keys, added once the tables exist. The referenc key is the
    // pair, so a document may sit in many folders but appears once per folder.
    if (kind == kProviderSqlServer) {
        s.statements.append({
            u"alter table folders add primary key (f_id)"_s,
            u"alter table fastdocs add primary key (progid)"_s,
            u"alter table doc_refs add primary key (doc_id)"_s,
            u"alter table counters add primary key (cntr_name)"_s,
            u"alter table doc_typs add primary key (type_name)"_s,
            u"alter table referenc add primary key (folder_id, doc_id)"_s,
        });
    }

    // Access and MySQL get literal INSERT statements. Every other kind appends the default types
    // through the record set after the schema is made. Each insert carries use_exted 0 and
    // exted_cmd '0', and the numeric code comes from DocumentKindCode.
    s.append_types = !(kind == kProviderAccess || kind == kProviderMySQL);
    if (!s.append_types) {
        for (const xDefaultDocType &t : DefaultDocumentTypes())
            s.type_inserts.append(
                u"INSERT INTO doc_typs (doc_ext,doc_type,type_name,progid,use_exted,exted_cmd) VALUES (%1,%2,%3,%4,0,'0')"_s
                    .arg(SqlLiteral(t.ext))
                    .arg(DocumentKindCode(t.type))
                    .arg(SqlLiteral(t.type_name), SqlLiteral(t.progid)));
    }
    return s;
}

namespace {

// A local source takes location as its database name; every other source takes it as a connection
// string.
std::unique_ptr<xPVXDataSet> MakeFacade(const QString &location, DataSourceType db_type)
{
    auto ds = std::make_unique<xPVXDataSet>(db_type);
    if (db_type == DataSourceType::Local)
        ds->SetDatabaseName(location);
    else
        ds->SetConnectionString(location);
    return ds;
}

} // namespace

// A local location without the database file returns before any connection opens, so looking never
// creates a file. The counts take only tables that exist, so a database without folders reports 0
// folders.
xExistingDatabase ExistingDatabaseAt(const QString &location, DataSourceType db_type)
{
    xExistingDatabase found;
    if (db_type == DataSourceType::Local &&
        !QFileInfo::exists(QDir(location).filePath(QString::fromLatin1(kLocalDatabaseFile))))
        return found;
    // A connection of its own, so that looking leaves every open record set alone.
    const auto link = xDbLink::Private(db_type, location);
    const QStringList tables = link->Db().tables(QSql::Tables);
    auto has = [&](const QString &table) { return tables.contains(table, Qt::CaseInsensitive); };
    if (!has(u"doc_refs"_s))
        return found;
    found.exists = true;
    auto count = [&](const QString &table) { return has(table) ? int(TableRowCount(*link, table)) : 0; };
    found.documents = count(u"doc_refs"_s);
    found.folders = count(u"folders"_s);
    return found;
}

// The order is: make the folder, recognize the provider, run the drops (each failure swallowed),
// drop the derived tables, run the create statements (any failure propagates), then run every
// migration with Throw, so the database ends at CurrentSchemaVersion. Only then are the default
// types written.
void CreateDatabase(const QString &location, DataSourceType db_type)
{
    if (db_type == DataSourceType::Local && !QDir().mkpath(location))
        throw xError(u"Cannot create the folder \"%1\""_s.arg(location));
    const int kind = RecognizeProvider(db_type, location);
    const xCreateScript script = CreateDatabaseScript(kind);

    auto ds = MakeFacade(location, db_type);
    for (const QString &sql : script.drops) {
        ds->SetSQL(sql);
        try {
            ds->ExecSQL();
        } catch (const xError &) {
            // A table that does not exist yet is not a failure.
        }
    }
    // The text of the replaced database's documents must not outlive them, nor its schema version.
    DropTextTables(*ds->Connection());
    DropIconWorkTable(*ds->Connection());
    DropSchemaMeta(*ds->Connection());
    for (const QString &sql : script.statements) {
        ds->SetSQL(sql);
        ds->ExecSQL();
    }
    // The program's own additions, as every migration makes them.
    MigrateSchema(*ds->Connection(), xMigrationErrors::Throw);

    // The facade that built the schema is destroyed before a new one is made. The doc_typs record
    // set is therefore opened on a new facade made after every table and migration is in place.
    ds.reset();
    ds = MakeFacade(location, db_type);
    if (script.append_types) {
        ds->SetSQL(u"select * from doc_typs"_s);
        ds->Open();
        for (const xDefaultDocType &t : DefaultDocumentTypes())
            ds->AppendRecord({t.ext, DocumentKindCode(t.type), t.type_name, t.progid, 0, 0});
        ds->Close();
    } else {
        for (const QString &sql : script.type_inserts) {
            ds->SetSQL(sql);
            ds->ExecSQL();
        }
    }
}

// Idempotent on the engines it handles: SQLite and PostgreSQL use "if not exists", MySQL checks
// the catalogue first, and an unknown engine is left without the index.
void EnsureListingIndex(xDbLink &link)
{
    const QString name = QString::fromLatin1(kListingIndexName);
    const QString create = u"create index %1 on doc_refs (doc_id, folder_id, doc_name, doc_type, d_created, "
                           u"d_modified, compressed, doc_size, printable)"_s.arg(name);
    switch (link.engine()) {
    case xDbLink::Engine::SQLite:
    case xDbLink::Engine::PostgreSQL:
        // Replacing the prefix gives "create index if not exists ddoc_list on doc_refs (...)". A
        // second run therefore leaves the existing index alone.
        link.Exec(QString(create).replace(u"create index "_s, u"create index if not exists "_s));
        break;
    case xDbLink::Engine::MySQL: {
        // MySQL has no "if not exists" for indexes (MariaDB has): ask the catalogue.
        QSqlQuery q = link.Exec(u"select count(*) from information_schema.statistics where table_schema = "
                                u"database() and table_name = 'doc_refs' and index_name = ?"_s,
                                {name});
        // The index is created only when the count is 0. If the query returns no row, nothing is
        // made. finish releases the result set before the next statement runs on the same link.
        if (q.next() && q.value(0).toInt() == 0) {
            q.finish();
            link.Exec(create);
        }
        break;
    }
    case xDbLink::Engine::Other:
        break; // no portable way to ask whether it exists
    }
}
