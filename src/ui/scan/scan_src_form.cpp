// Window Tscan_src: "Select Source": the device list filled from a discovery that runs off the window's
// thread, so the window repaints and Cancel works while SANE looks for scanners.
#include "ui/scan/scan_src_form.h"

#include "core/shell/errors.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The constructor builds and wires the controls but starts no discovery; the list stays empty
// until StartDiscovery or ShowDevices fills it.
Tscan_src::Tscan_src(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"scan_src"_s);
    setWindowTitle(u"Select Source"_s);
    resize(520, 300);

    status_lbl = new QLabel(this);
    status_lbl->setObjectName(u"status_lbl"_s);
    dev_list = new QTreeWidget(this);
    dev_list->setObjectName(u"dev_list"_s);
    dev_list->setRootIsDecorated(false);
    dev_list->setHeaderLabels({u"Vendor"_s, u"Model"_s, u"Type"_s, u"Device"_s});
    dev_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    refresh_btn = new QPushButton(u"Refresh"_s, this);
    refresh_btn->setObjectName(u"refresh_btn"_s);
    ok_btn = new QPushButton(u"OK"_s, this);
    ok_btn->setObjectName(u"ok_btn"_s);
    ok_btn->setDefault(true);
    cancel_btn = new QPushButton(u"Cancel"_s, this);
    cancel_btn->setObjectName(u"cancel_btn"_s);

    // Refresh passes the current selection as the preferred device, so the same scanner is
    // selected again if the new discovery still finds it.
    connect(refresh_btn, &QPushButton::clicked, this, [this] { StartDiscovery(SelectedDevice()); });
    connect(ok_btn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(dev_list, &QTreeWidget::itemSelectionChanged, this, &Tscan_src::UpdateButtons);
    // A double click accepts only when a row is both current and selected, which is the same
    // condition OK needs.
    connect(dev_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!SelectedDevice().isEmpty())
            accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refresh_btn);
    buttons->addWidget(OkCancelRow(this, ok_btn, cancel_btn), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(status_lbl);
    layout->addWidget(dev_list, 1);
    layout->addLayout(buttons);
    // Run before any discovery, with no row selected, this leaves OK disabled.
    UpdateButtons();
    ApplyLanguage(this);
}

Tscan_src::~Tscan_src() = default;

void Tscan_src::StartDiscovery(const QString &preferred)
{
    preferred_ = preferred;
    devices_.clear();
    dev_list->clear();
    status_lbl->setText(u"Looking for scanners..."_s);
    // Abandon drops a discovery that is still running, so its result never reaches this window;
    // the new task then takes its place.
    discovery_.Abandon();
    discovery_ = RunInBackground(
        this, [] { return ListScanDevices(); },
        [this](xTaskResult<QList<xScanDevice>> &result) {
            // Clearing the task first makes Discovering() false, so the UpdateButtons at the end
            // of ShowDevices enables Refresh and OK again.
            discovery_ = {};
            QList<xScanDevice> devices;
            try {
                devices = result.Take();
            } catch (const xError &e) {
                status_lbl->setText(e.message());
            }
            ShowDevices(devices, preferred_);
        });
    UpdateButtons();
}

void Tscan_src::ShowDevices(const QList<xScanDevice> &devices, const QString &preferred)
{
    // A discovery still running is not wanted any more.
    discovery_.Abandon();
    discovery_ = {};
    devices_ = devices;
    preferred_ = preferred;
    dev_list->clear();
    for (const xScanDevice &d : devices_) {
        auto *item = new QTreeWidgetItem(dev_list, {d.vendor, d.model, d.type, d.name});
        // With no preferred name, only the first device added becomes current (with three
        // scanners, the first row). Otherwise the row whose SANE name matches becomes current, or
        // no row if none matches.
        if (d.name == preferred_ || (preferred_.isEmpty() && dev_list->topLevelItemCount() == 1))
            dev_list->setCurrentItem(item);
    }
    if (!devices_.isEmpty())
        status_lbl->setText(u"Select the scanner to use:"_s);
    else if (status_lbl->text() == u"Looking for scanners..."_s || status_lbl->text().isEmpty())
        status_lbl->setText(u"No scanner was found. Check that it is switched on and connected."_s);
    UpdateButtons();
}

QString Tscan_src::SelectedDevice() const
{
    const QTreeWidgetItem *item = dev_list->currentItem();
    // Column 3 holds the SANE name. A current row that is not selected gives an empty name.
    return item && item->isSelected() ? item->text(3) : QString();
}

void Tscan_src::UpdateButtons()
{
    // OK needs a finished discovery and a selected device; Refresh needs only the finished
    // discovery.
    ok_btn->setEnabled(!Discovering() && !SelectedDevice().isEmpty());
    refresh_btn->setEnabled(!Discovering());
}

bool ChooseScanDevice(Tscan_src &dialog, QString &device)
{
    // Discovery starts before the dialog is shown, so the list fills while it is open.
    dialog.StartDiscovery(device);
    if (MsgBox::Exec(&dialog) != QDialog::Accepted)
        return false;
    const QString chosen = dialog.SelectedDevice();
    // On Cancel, or on OK without a selection, `device` keeps the value it came in with.
    if (chosen.isEmpty())
        return false;
    device = chosen;
    return true;
}
