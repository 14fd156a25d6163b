// Window Tscan_form: "Scan": resolution, colour/grey/line art, the source (flatbed or feeder), the page
// shown as it arrives, Cancel at any moment. Collects one page, or for a PDF every page of the feeder or
// page after page from the flatbed ("Scan another page?").
#pragma once

#include "core/scan/scan_pdf.h"
#include "core/scan/scan_session.h"
#include "core/shell/background.h"
#include "ui/shell/lang_dialog.h"

#include <QList>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class Tscan_form : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tscan_form(QWidget *parent = nullptr);
    ~Tscan_form() override;

    QLabel *dev_lbl = nullptr;
    QLabel *res_lbl = nullptr;
    QComboBox *res_box = nullptr; // dots per inch
    QLabel *mode_lbl = nullptr;
    QComboBox *mode_box = nullptr; // Color, Gray, Line art
    QLabel *source_lbl = nullptr;
    QComboBox *source_box = nullptr; // the device's sources
    QLabel *preview = nullptr;       // the page as it arrives
    QProgressBar *progress = nullptr;
    QLabel *status_lbl = nullptr;
    QPushButton *scan_btn = nullptr;
    QPushButton *cancel_btn = nullptr;

    // Makes the dialog ready for the device (its options are read off the window's thread; Scan is
    // enabled once they are in). multi_page collects pages for one PDF.
    void Setup(const QString &device, const QString &caption, bool multi_page);
    bool OptionsReady() const;
    bool Scanning() const { return session_ != nullptr; }
    // The settings the controls give.
    xScanSettings Settings() const;
    // The pages scanned; filled when the dialog was accepted.
    const QList<xScannedPage> &Pages() const { return pages_; }

    // A scanner silent for this long is taken as hung (tests shorten it).
    int stall_timeout_ms = 60000;
    // The most pages taken from a feeder in one go; 0 until it is empty.
    int max_feeder_pages = 0;

public slots:
    void reject() override;

private:
    void ScanClick();
    void StartPage();
    void ShowOptions(const xDeviceOptions &o);
    void PollScan();
    void ShowPicture(const QImage &image);
    void EndScan(int result);

    QString device_;
    bool multi_page_ = false;
    bool cancelling_ = false;
    int last_resolution_ = 150;
    xBackgroundTask options_; // the device's options being read
    std::unique_ptr<xScanSession> session_;
    QList<xScannedPage> pages_;
    QTimer *poll_ = nullptr;
};

// Shows the dialog for the device; true with the pages on success, false (no pages) when cancelled or
// when the scan failed (its message was shown).
bool RunScanDialog(Tscan_form &dialog, const QString &device, const QString &caption, bool multi_page,
                   QList<xScannedPage> &pages);
