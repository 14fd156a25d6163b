// The scanning commands: the device chooser, one page as an image document and pages as one PDF document,
// with the name asked first and the scan itself in the scan dialog, off the window's thread.
#include "ui/scan/scan_commands.h"

#include "core/scan/scan_pdf.h"
#include "core/shell/lang.h"
#include "ui/docs/nd_props_form.h"
#include "ui/scan/scan_form.h"
#include "ui/scan/scan_src_form.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QWidget>

using namespace Qt::StringLiterals;

// The commands are a child of the window. The two scan dialogs have no parent and are owned here
// through unique_ptr.
xScanCommands::xScanCommands(QWidget *window, Tnd_props &nd_props, xScanHost host)
    : QObject(window), window_(window), nd_props_(nd_props), host_(std::move(host)),
      scan_src_(std::make_unique<Tscan_src>()), scan_form_(std::make_unique<Tscan_form>())
{
}

xScanCommands::~xScanCommands() = default;

// The chooser works on a copy, so cancelling it keeps the earlier device and caption. The caption
// comes from the chooser's device list and stays unchanged if the name is not found there.
void xScanCommands::SelectSource1Click()
{
    QString device = device_;
    if (!ChooseScanDevice(*scan_src_, device))
        return;
    device_ = device;
    for (const xScanDevice &d : scan_src_->Devices())
        if (d.name == device)
            caption_ = d.Caption();
}

// A device chosen for the run wins. Otherwise the scanners are searched with a busy window shown.
// A search error or an empty result shows a warning and gives false. A single device is used
// directly, and several devices open the chooser. Neither the single device nor the chooser's
// answer is kept in device_ for later scans.
bool xScanCommands::PickDevice(QString &device, QString &caption)
{
    if (!device_.isEmpty()) {
        device = device_;
        caption = caption_;
        return true;
    }
    // Looking for scanners can take seconds: the window keeps painting meanwhile.
    if (host_.set_status)
        host_.set_status(u"Looking for scanners..."_s);
    QList<xScanDevice> devices;
    QString error;
    try {
        devices = RunWithBusyWindow(nullptr, [] { return ListScanDevices(); });
    } catch (const xError &e) {
        error = e.message();
    }
    // The status text is cleared whether or not the search failed.
    if (host_.set_status)
        host_.set_status(QString());
    if (!error.isEmpty()) {
        MsgBox::Warning(window_, LangString(1002), error);
        return false;
    }
    if (devices.isEmpty()) {
        MsgBox::Warning(window_, LangString(1002),
                        u"No scanner was found. Check that it is switched on and connected."_s);
        return false;
    }
    if (devices.size() == 1) {
        device = devices.first().name;
        caption = devices.first().Caption();
        return true;
    }
    scan_src_->ShowDevices(devices);
    if (MsgBox::Exec(scan_src_.get()) != QDialog::Accepted || scan_src_->SelectedDevice().isEmpty())
        return false;
    device = scan_src_->SelectedDevice();
    for (const xScanDevice &d : devices)
        if (d.name == device)
            caption = d.Caption();
    return true;
}

int xScanCommands::Scan1Click(int folder_id)
{
    return Acquire(folder_id, false);
}

int xScanCommands::ScanToPdfClick(int folder_id)
{
    return Acquire(folder_id, true);
}

// The checks run in order: an open store, a folder, the name dialog, the device, then the scan.
// Each step can stop with 0 before anything is stored. The pages are never empty here, because
// RunScanDialog returns true only with at least one page.
int xScanCommands::Acquire(int folder_id, bool pdf)
{
    if (!host_.has_store || !host_.has_store())
        return 0;
    if (folder_id <= 0) {
        MsgBox::Warning(window_, LangString(1002), LangString(1011));
        return 0;
    }
    QString name;
    QStringList notes;
    if (!AskNewDocumentProperties(nd_props_, name, notes))
        return 0;
    QString device, caption;
    if (!PickDevice(device, caption))
        return 0;
    QList<xScannedPage> pages;
    if (!RunScanDialog(*scan_form_, device, caption, pdf, pages))
        return 0;

    int id = 0;
    if (host_.set_adding)
        host_.set_adding(true);
    try {
        xDocTarget target = host_.target();
        const QString note_text = notes.join(u'\n');
        if (pdf)
            id = AddScannedPdf(target, name, note_text, folder_id, PdfFromScannedPages(pages),
                               pages.first().image);
        else
            id = AddDocumentFromScanner(target, name, note_text, folder_id, pages.first().image);
    } catch (const xError &e) {
        // set_adding is turned off on the error path as well as on success, so the list never
        // stays in the adding state.
        if (host_.set_adding)
            host_.set_adding(false);
        MsgBox::Error(window_, e.message());
        return 0;
    }
    if (host_.set_adding)
        host_.set_adding(false);
    // The signal is emitted only after the document has been stored.
    emit DocumentAdded(id);
    return id;
}
