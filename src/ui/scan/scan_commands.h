// The scanning commands of the main window: "Select Source...", "Ac&quire..." (and the toolbar's Scan) and
// "Scan to PDF...". Each asks what it needs, scans off the window's thread and stores the new document; the
// window then lists the folder and selects the document these commands return.
#pragma once

#include "core/store/doc_create.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class Tnd_props;
class Tscan_form;
class Tscan_src;

// What the commands need of the window that hosts them.
struct xScanHost
{
    std::function<bool()> has_store;                // a database is open
    std::function<xDocTarget()> target;             // where new documents go (needs a store)
    std::function<void(bool)> set_adding = nullptr; // the list ignores selections while a document is added
    std::function<void(const QString &)> set_status = nullptr; // the status bar's text
};

class xScanCommands : public QObject
{
    Q_OBJECT
public:
    // nd_props is the window's "New Document Properties" dialog; the scan windows are made here.
    xScanCommands(QWidget *window, Tnd_props &nd_props, xScanHost host);
    ~xScanCommands() override;

    // "Select Source...": the device chooser, asked even with one device; the choice is kept for the run.
    void SelectSource1Click();
    // "Ac&quire...": one page as a new image document of the folder. Returns its identifier, 0 when
    // nothing was stored (no folder: text 1011; the name dialog or the scan cancelled; a failed scan).
    int Scan1Click(int folder_id);
    // "Scan to PDF...": the feeder's pages, or page after page from the flatbed, as one PDF document.
    int ScanToPdfClick(int folder_id);

    // The device chosen for this run (empty: none chosen yet).
    QString ChosenDevice() const { return device_; }
    void SetChosenDevice(const QString &device) { device_ = device; }

    Tscan_src *scan_src() const { return scan_src_.get(); }
    Tscan_form *scan_form() const { return scan_form_.get(); }

signals:
    void DocumentAdded(int doc_id);

private:
    int Acquire(int folder_id, bool pdf);
    // The device to scan with: the chosen one, else the only one found, else the chooser's answer.
    bool PickDevice(QString &device, QString &caption);

    QWidget *window_;
    Tnd_props &nd_props_;
    xScanHost host_;
    std::unique_ptr<Tscan_src> scan_src_;
    std::unique_ptr<Tscan_form> scan_form_;
    QString device_;
    QString caption_;
};
