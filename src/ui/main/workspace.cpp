// The main window's workspace: opening the database with its store, and what is cached per opening.
#include "ui/main/workspace.h"

#include "core/search/recognition_queue.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_types.h"

using namespace Qt::StringLiterals;

xWorkspace::xWorkspace(xRegValues &settings, bool silent) : settings_(settings), silent_(silent) {}

xWorkspace::~xWorkspace()
{
    StopRecognition();
}

xDocTarget xWorkspace::Target()
{
    return xDocTarget{*store_, *db_.ds_refs(), *db_.ds_docs(), use_compression_};
}

void xWorkspace::OpenDatabase()
{
    StopRecognition();
    // The store works on the facades, so it goes before them and is made again after them.
    store_.reset();
    import_filters_.clear();
    db_.OpenDatabase(settings_);
    if (db_.IsOpen() && db_.ds_d_cont())
        store_ = std::make_unique<xOleDocSaver>(*db_.ds_d_cont());
    StartRecognition();
}

void xWorkspace::StartRecognition()
{
    recognizer_.reset();
    if (db_.IsOpen())
        recognizer_ = MakeTextRecognizer(settings_, db_.db_type(), db_.Location());
}

void xWorkspace::StopRecognition()
{
    recognizer_.reset();
}

void xWorkspace::CloseDatabase()
{
    StopRecognition();
    store_.reset();
    import_filters_.clear();
    db_.CloseDatabase();
}

QStringList xWorkspace::ImportFilters()
{
    if (import_filters_.isEmpty() && db_.IsOpen())
        import_filters_ = QtFileDialogFilters(ImportFileFilter(*db_.Link()));
    return import_filters_;
}
