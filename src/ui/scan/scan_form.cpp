// Window Tscan_form: the scan dialog. The device's options are read and the pages scanned off the
// window's thread; a timer takes the session's events, shows the page as it arrives and ends the dialog.
#include "ui/scan/scan_form.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The interval at which the timer drains the scan session's events.
constexpr int kPollMs = 50;
// The preview's minimum height; its minimum width is three quarters of it (270 for 360). The same
// value goes into the settings as preview_side.
constexpr int kPreviewSide = 360;
} // namespace

// The dialog is built once and reused; Setup prepares it for each scan. The controls sit on the
// left and the preview, which takes the spare width, on the right. ApplyLanguage runs last, after
// every named child exists.
Tscan_form::Tscan_form(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"scan_form"_s);
    setWindowTitle(u"Scan"_s);

    dev_lbl = new QLabel(this);
    dev_lbl->setObjectName(u"dev_lbl"_s);
    res_lbl = new QLabel(u"Resolution (dpi):"_s, this);
    res_lbl->setObjectName(u"res_lbl"_s);
    res_box = new QComboBox(this);
    res_box->setObjectName(u"res_box"_s);
    mode_lbl = new QLabel(u"Mode:"_s, this);
    mode_lbl->setObjectName(u"mode_lbl"_s);
    mode_box = new QComboBox(this);
    mode_box->setObjectName(u"mode_box"_s);
    mode_box->addItem(u"Colour"_s, int(xScanMode::Color));
    mode_box->addItem(u"Grey"_s, int(xScanMode::Gray));
    mode_box->addItem(u"Line art"_s, int(xScanMode::Lineart));
    source_lbl = new QLabel(u"Source:"_s, this);
    source_lbl->setObjectName(u"source_lbl"_s);
    source_box = new QComboBox(this);
    source_box->setObjectName(u"source_box"_s);
    preview = new QLabel(this);
    preview->setObjectName(u"preview"_s);
    preview->setAlignment(Qt::AlignCenter);
    preview->setMinimumSize(kPreviewSide * 3 / 4, kPreviewSide);
    preview->setFrameShape(QFrame::StyledPanel);
    progress = new QProgressBar(this);
    progress->setObjectName(u"progress"_s);
    progress->setRange(0, 100);
    progress->setValue(0);
    status_lbl = new QLabel(this);
    status_lbl->setObjectName(u"status_lbl"_s);
    status_lbl->setWordWrap(true);
    scan_btn = new QPushButton(u"Scan"_s, this);
    scan_btn->setObjectName(u"scan_btn"_s);
    scan_btn->setDefault(true);
    cancel_btn = new QPushButton(u"Cancel"_s, this);
    cancel_btn->setObjectName(u"cancel_btn"_s);

    // The timer runs only while a session exists. StartPage starts it; EndScan and reject stop it.
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &Tscan_form::PollScan);
    connect(scan_btn, &QPushButton::clicked, this, &Tscan_form::ScanClick);
    connect(cancel_btn, &QPushButton::clicked, this, &Tscan_form::reject);

    auto *form = new QFormLayout;
    form->addRow(res_lbl, res_box);
    form->addRow(mode_lbl, mode_box);
    form->addRow(source_lbl, source_box);
    auto *controls = new QVBoxLayout;
    controls->addWidget(dev_lbl);
    controls->addLayout(form);
    controls->addStretch(1);
    controls->addWidget(status_lbl);
    controls->addWidget(progress);
    QDialogButtonBox *buttons = OkCancelRow(this, scan_btn, cancel_btn);
    controls->addWidget(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(preview, 1);
    ApplyLanguage(this);
}

Tscan_form::~Tscan_form() = default;

// The state of any earlier scan is reset, and the controls stay disabled until the options arrive.
// A read of options that is still running is abandoned, so its result cannot land in this scan.
// The callback empties options_ so OptionsReady knows the read has ended. A read that fails shows
// its message and leaves the controls disabled.
void Tscan_form::Setup(const QString &device, const QString &caption, bool multi_page)
{
    device_ = device;
    multi_page_ = multi_page;
    cancelling_ = false;
    pages_.clear();
    session_.reset();
    dev_lbl->setText(caption.isEmpty() ? device : caption);
    preview->clear();
    progress->setValue(0);
    status_lbl->setText(u"Reading the scanner's settings..."_s);
    for (QWidget *w : {static_cast<QWidget *>(res_box), static_cast<QWidget *>(mode_box),
                       static_cast<QWidget *>(source_box), static_cast<QWidget *>(scan_btn)})
        w->setEnabled(false);
    options_.Abandon();
    options_ = RunInBackground(
        this, [device] { return ReadDeviceOptions(device); },
        [this](xTaskResult<xDeviceOptions> &result) {
            options_ = {};
            try {
                ShowOptions(result.Take());
            } catch (const xError &e) {
                status_lbl->setText(e.message());
            }
        });
}

void Tscan_form::ShowOptions(const xDeviceOptions &o)
{
    res_box->clear();
    // With no list of resolutions, the device's current resolution is the only choice, or 150 when
    // it reports none. The choice nearest the last one used is selected.
    const QList<int> resolutions =
        o.resolutions.isEmpty() ? QList<int>{o.resolution > 0 ? o.resolution : 150} : o.resolutions;
    for (int r : resolutions)
        res_box->addItem(QString::number(r), r);
    res_box->setCurrentIndex(int(resolutions.indexOf(NearestResolution(resolutions, last_resolution_))));
    source_box->clear();
    source_box->addItems(o.sources);
    // A PDF takes the feeder's pages when there is a feeder; one page comes from where the device is set.
    const QString feeder = FeederSource(o.sources);
    // The device's source is selected only if it appears in the list of sources; otherwise the box
    // keeps its first entry.
    const QString source = multi_page_ && !feeder.isEmpty() ? feeder : o.source;
    if (o.sources.contains(source))
        source_box->setCurrentText(source);
    // A box with a single choice stays disabled.
    res_box->setEnabled(res_box->count() > 1);
    mode_box->setEnabled(true);
    source_box->setEnabled(source_box->count() > 1);
    scan_btn->setEnabled(true);
    status_lbl->setText(QString());
}

// This is true once the options read has ended, no scan is running, and ShowOptions has enabled
// the Scan button.
bool Tscan_form::OptionsReady() const
{
    return !options_.Valid() && !Scanning() && scan_btn->isEnabled();
}

xScanSettings Tscan_form::Settings() const
{
    xScanSettings s;
    s.device = device_;
    // With an empty resolution box, the last resolution used stands.
    s.resolution = res_box->currentData().isValid() ? res_box->currentData().toInt() : last_resolution_;
    s.mode = xScanMode(mode_box->currentData().toInt());
    s.source = source_box->currentText();
    // Only a feeder source for a PDF asks for several pages from one session. A flatbed PDF gets
    // its pages from one session per page, through PollScan's question.
    s.max_pages = IsFeederSource(s.source) && multi_page_ ? max_feeder_pages : 1;
    s.stall_timeout_ms = stall_timeout_ms;
    s.preview_side = kPreviewSide;
    return s;
}

// The resolution is remembered for the next ShowOptions, and the pages of an earlier run are
// dropped.
void Tscan_form::ScanClick()
{
    if (Scanning() || !scan_btn->isEnabled())
        return;
    last_resolution_ = Settings().resolution;
    pages_.clear();
    StartPage();
}

// Each page, or each feeder run, gets a new session built from the current settings. The status
// counts pages from 1.
void Tscan_form::StartPage()
{
    for (QWidget *w : {static_cast<QWidget *>(res_box), static_cast<QWidget *>(mode_box),
                       static_cast<QWidget *>(source_box), static_cast<QWidget *>(scan_btn)})
        w->setEnabled(false);
    progress->setValue(0);
    status_lbl->setText(u"Scanning page %1..."_s.arg(pages_.size() + 1));
    session_ = std::make_unique<xScanSession>(Settings());
    session_->Start();
    poll_->start();
}

// An event without a picture leaves the preview unchanged. The picture is scaled to the label's
// size, keeping its aspect ratio.
void Tscan_form::ShowPicture(const QImage &image)
{
    if (image.isNull())
        return;
    preview->setPixmap(
        QPixmap::fromImage(image.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Next(0) drains every queued event until None. Each event that ends the session returns at once,
// so the loop never touches the reset session.
void Tscan_form::PollScan()
{
    if (!session_)
        return;
    for (;;) {
        xScanEvent e = session_->Next(0);
        switch (e.type) {
        case xScanEvent::None:
            return;
        case xScanEvent::Progress:
            ShowPicture(e.image);
            if (e.percent >= 0)
                progress->setValue(e.percent);
            break;
        case xScanEvent::PageDone:
            pages_.append({e.image, e.dpi});
            ShowPicture(e.image);
            progress->setValue(100);
            status_lbl->setText(u"Page %1 scanned"_s.arg(pages_.size()));
            break;
        case xScanEvent::Finished: {
            session_.reset();
            const bool feeder = IsFeederSource(source_box->currentText());
            // A flatbed PDF asks for another page and starts a new session on Yes. Otherwise the
            // dialog is accepted only if at least one page arrived.
            if (multi_page_ && !feeder &&
                MsgBox::Question(this, u"Folioquell"_s, u"Scan another page?"_s) == QMessageBox::Yes) {
                StartPage();
                return;
            }
            EndScan(pages_.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
            return;
        }
        case xScanEvent::Cancelled:
            EndScan(QDialog::Rejected);
            return;
        case xScanEvent::Failed:
            // The dialog ends, with its pages dropped, before the warning is shown.
            EndScan(QDialog::Rejected);
            MsgBox::Warning(this, LangString(1002),
                            u"The scan failed: %1\nNothing was stored."_s.arg(e.message));
            return;
        }
    }
}

// Any result other than Accepted discards the pages, so Pages() is empty. cancelling_ is reset for
// the next run.
void Tscan_form::EndScan(int result)
{
    session_.reset();
    poll_->stop();
    cancelling_ = false;
    if (result != QDialog::Accepted)
        pages_.clear();
    done(result);
}

// During a scan, only the first call asks the session to cancel, and the dialog stays open.
// PollScan then ends it on the Cancelled or Failed event. With no scan running, a pending options
// read is abandoned and the dialog closes.
void Tscan_form::reject()
{
    if (Scanning()) {
        // The scanner is asked to stop; the dialog closes when it has (or when it does not answer).
        if (!cancelling_) {
            cancelling_ = true;
            status_lbl->setText(u"Cancelling..."_s);
            cancel_btn->setEnabled(false);
            session_->Cancel();
        }
        return;
    }
    poll_->stop();
    options_.Abandon();
    options_ = {};
    pages_.clear();
    QDialog::reject();
}

bool RunScanDialog(Tscan_form &dialog, const QString &device, const QString &caption, bool multi_page,
                   QList<xScannedPage> &pages)
{
    dialog.Setup(device, caption, multi_page);
    // A cancel in an earlier run disabled this button, and Setup does not enable it again.
    dialog.cancel_btn->setEnabled(true);
    const int result = MsgBox::Exec(&dialog);
    // A handler that ends early (tests) or a closed window leaves no scan behind.
    if (dialog.Scanning())
        dialog.reject();
    // The pages are taken only when the dialog was accepted; the result is true only with at least
    // one page.
    pages = result == QDialog::Accepted ? dialog.Pages() : QList<xScannedPage>();
    return !pages.isEmpty();
}
