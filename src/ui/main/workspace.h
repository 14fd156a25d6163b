// The main window's workspace: the open document database with its document store, the settings and the
// windows made at start-up, shared by the panes; and the run's flags with their owners' setters.
#pragma once

#include "core/db/doc_database.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"

#include <QStringList>
#include <memory>

class AppWindows;
class xRegValues;
class xTextRecognizer;

class xWorkspace
{
public:
    xWorkspace(xRegValues &settings, bool silent);
    ~xWorkspace();
    xWorkspace(const xWorkspace &) = delete;
    xWorkspace &operator=(const xWorkspace &) = delete;

    xRegValues &settings() const { return settings_; }
    xDocDatabase &db() { return db_; }
    // The open database's document store; none while no database is open.
    xOleDocSaver *store() const { return store_.get(); }
    // Where new documents go: the store, the two facades and the compression setting. Needs a store.
    xDocTarget Target();

    // The windows made at start-up (none before the main window adopted them).
    AppWindows *windows() const { return windows_; }
    void SetWindows(AppWindows *windows) { windows_ = windows; }

    // Set while the database is (re)opened, while the tree is reloaded after an import and while the
    // window closes: document commands and list notifications do nothing then.
    bool busy() const { return busy_; }
    void SetBusy(bool on) { busy_ = on; }
    // Questions and list updates suppressed: a hidden run, batch work.
    bool silent() const { return silent_; }
    void SetSilent(bool on) { silent_ = on; }
    // The first activation is opening the database.
    bool starting_up() const { return starting_up_; }
    void SetStartingUp(bool on) { starting_up_ = on; }

    // Copy of the "use_compression" setting.
    bool use_compression() const { return use_compression_; }
    void SetUseCompression(bool on) { use_compression_ = on; }

    // Opens the database the settings name and makes its store; the previous store goes first. Throws
    // xError.
    void OpenDatabase();

    // Closes the database and drops its store (a restore replaces the file underneath).
    void CloseDatabase();
    // The background recognition of text in pictures of the open database (when the settings ask for
    // it); it holds a connection of its own, so it stops before the database is closed or replaced.
    void StartRecognition();
    void StopRecognition();

    // The import dialog's filters, read from the document types once per opened database.
    QStringList ImportFilters();
    // The document types changed: the filters are read again when next needed.
    void ForgetImportFilters() { import_filters_.clear(); }

private:
    xRegValues &settings_;
    // Declared before the store, so the store goes first.
    xDocDatabase db_;
    std::unique_ptr<xOleDocSaver> store_;
    std::unique_ptr<xTextRecognizer> recognizer_;
    AppWindows *windows_ = nullptr;
    QStringList import_filters_;
    bool busy_ = false;
    bool silent_ = false;
    bool starting_up_ = false;
    bool use_compression_ = false;
};
