// A scan on a thread of its own: one page from the flatbed, or the pages of a feeder, with the page shown
// as it arrives, Cancel at any moment, and a scanner that stops answering reported instead of waited for.
#pragma once

#include "core/scan/sane_devices.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

struct xScanSettings
{
    QString device;
    int resolution = 150; // dots per inch; the nearest the device offers is used
    xScanMode mode = xScanMode::Color;
    QString source;    // one of the device's sources; empty keeps the device's own choice
    int max_pages = 1; // from a feeder: at most this many pages, 0 until it is empty; a flatbed gives one
    // No data from the scanner for this long: it is taken as hung (unplugged, jammed without telling).
    int stall_timeout_ms = 60000;
    int preview_side = 800; // the longest side of the pictures that progress events carry
};

// What the scan did since it was last asked.
struct xScanEvent
{
    enum Type
    {
        None,     // nothing new yet
        Progress, // image: the page so far, scaled to preview_side; percent when the height is known
        PageDone, // image: the whole page at dpi
        Finished, // every page is in
        Failed,   // message says why; the pages delivered before are not to be stored
        Cancelled,
    };
    Type type = None;
    int page = 0; // 1-based page the event is about
    QImage image;
    int percent = -1;
    int dpi = 0;
    QString message;
};

class xScanSession
{
public:
    explicit xScanSession(const xScanSettings &settings);
    // Cancels a scan still running and lets its thread go.
    ~xScanSession();
    xScanSession(const xScanSession &) = delete;
    xScanSession &operator=(const xScanSession &) = delete;

    void Start();
    // Asks the scanner to stop; a Cancelled event follows (or Failed, when it stopped answering).
    void Cancel();
    // The next event, waiting at most timeout_ms for one (0: only what is there now). Progress events not
    // yet taken are merged into the newest. After Finished, Failed or Cancelled the session has ended and
    // gives None.
    xScanEvent Next(int timeout_ms);
    bool Ended() const { return ended_; }

    struct State;

private:
    xScanSettings settings_;
    std::shared_ptr<State> state_;
    bool started_ = false;
    bool ended_ = false;
};

// Scans on the calling thread until the session ends (for the command line): pages go to on_page,
// and failure or cancellation throw xError with the reason. Returns the pages' count.
int RunScanBlocking(const xScanSettings &settings,
                    const std::function<void(const QImage &page, int dpi)> &on_page);
