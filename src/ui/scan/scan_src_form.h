// Window Tscan_src: "Select Source": the scanners SANE finds (vendor, model, type), looked for off the
// window's thread while the window stays responsive; "Refresh" looks again.
#pragma once

#include "core/scan/sane_devices.h"
#include "core/shell/background.h"
#include "ui/shell/lang_dialog.h"

#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;

class Tscan_src : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tscan_src(QWidget *parent = nullptr);
    ~Tscan_src() override;

    QLabel *status_lbl = nullptr;    // "Looking for scanners..." or what was found
    QTreeWidget *dev_list = nullptr; // one row per device: vendor, model, type, SANE name
    QPushButton *refresh_btn = nullptr;
    QPushButton *ok_btn = nullptr;
    QPushButton *cancel_btn = nullptr;

    // Starts looking for devices (the list empties meanwhile); preselects `preferred` when it is found.
    void StartDiscovery(const QString &preferred = QString());
    bool Discovering() const { return discovery_.Valid(); }
    // Shows devices found elsewhere instead of looking again.
    void ShowDevices(const QList<xScanDevice> &devices, const QString &preferred = QString());
    // The devices of the last discovery, and the selected one's name (empty without a selection).
    const QList<xScanDevice> &Devices() const { return devices_; }
    QString SelectedDevice() const;

private:
    void UpdateButtons();

    xBackgroundTask discovery_; // the discovery running
    QList<xScanDevice> devices_;
    QString preferred_;
};

// Shows the chooser (looking for devices anew) with `device` preselected; true with the chosen device in
// `device` on OK.
bool ChooseScanDevice(Tscan_src &dialog, QString &device);
