// The scan session: SANE work on a thread of its own that hands events to whoever waits for them, and a
// watchdog on the waiting side that gives up on a scanner that stops answering.
#include "core/scan/scan_session.h"

#include "core/scan/page_assembler.h"
#include "core/scan/sane_access.h"
#include "core/shell/background.h"
#include "core/shell/errors.h"
#include "core/shell/log.h"

#include <sane/saneopts.h>

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// Bytes asked of the scanner per read.
constexpr int kReadChunk = 64 * 1024;
// How often the page so far is handed out while it arrives.
constexpr auto kPreviewInterval = std::chrono::milliseconds(200);
// How long a session that goes waits for its thread to end after cancelling it.
constexpr auto kJoinWait = std::chrono::seconds(3);

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

xFrameFormat FormatOf(const SANE_Parameters &p)
{
    xFrameFormat f;
    switch (p.format) {
    case SANE_FRAME_RGB:
        f.kind = xFrameFormat::Rgb;
        break;
    case SANE_FRAME_RED:
        f.kind = xFrameFormat::Red;
        break;
    case SANE_FRAME_GREEN:
        f.kind = xFrameFormat::Green;
        break;
    case SANE_FRAME_BLUE:
        f.kind = xFrameFormat::Blue;
        break;
    default:
        f.kind = xFrameFormat::Gray;
        break;
    }
    f.last_frame = p.last_frame;
    f.bytes_per_line = p.bytes_per_line;
    f.pixels_per_line = p.pixels_per_line;
    f.lines = p.lines;
    f.depth = p.depth;
    return f;
}

bool NameHas(const QString &name, std::initializer_list<const char16_t *> words)
{
    const QString n = name.toLower();
    for (const char16_t *w : words)
        if (n.contains(QString::fromUtf16(w)))
            return true;
    return false;
}

// The device's own name for a mode; empty when it has none (line art is then made from grey).
QString DeviceModeName(const QStringList &modes, xScanMode mode)
{
    for (const QString &m : modes) {
        const bool art = NameHas(m, {u"lineart", u"line art", u"binary", u"black & white", u"halftone"});
        switch (mode) {
        case xScanMode::Color:
            if (!art && NameHas(m, {u"color", u"colour", u"rgb"}))
                return m;
            break;
        case xScanMode::Gray:
            if (!art && NameHas(m, {u"gray", u"grey"}))
                return m;
            break;
        case xScanMode::Lineart:
            if (art && !NameHas(m, {u"halftone", u"color", u"colour"}))
                return m;
            break;
        }
    }
    return {};
}

// The page in the mode asked for, whatever the device sent.
QImage InMode(QImage page, xScanMode mode)
{
    switch (mode) {
    case xScanMode::Color:
        return page;
    case xScanMode::Gray:
        return page.format() == QImage::Format_Grayscale8 ? page
                                                          : page.convertToFormat(QImage::Format_Grayscale8);
    case xScanMode::Lineart:
        return page.convertToFormat(QImage::Format_Grayscale8)
            .convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    }
    return page;
}

// The reason a scan ended without its pages, as the scanner put it.
class xScanStop
{
public:
    bool cancelled = false;
    QString message;
};

} // namespace

struct xScanSession::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<xScanEvent> events;
    SANE_Handle handle = nullptr; // while the worker has the device open
    std::atomic<bool> cancel{false};
    std::atomic<bool> running{false};
    std::atomic<qint64> last_activity{0};
    bool abandoned = false; // the waiting side gave up: later events are dropped
    xBackgroundTask thread;

    void Post(xScanEvent e)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (abandoned)
                return;
            if (e.type == xScanEvent::Progress && !events.empty() &&
                events.back().type == xScanEvent::Progress)
                events.back() = std::move(e);
            else
                events.push_back(std::move(e));
        }
        wake.notify_all();
    }
    void Touch() { last_activity = NowMs(); }
    void Run(const xScanSettings &s);
};

void xScanSession::State::Run(const xScanSettings &s)
{
    try {
        const auto sane_lock = LockSane();
        xSaneHandle h(s.device);
        {
            std::lock_guard<std::mutex> lock(mutex);
            handle = h.get();
        }
        const auto forget_handle = qScopeGuard([this] {
            std::lock_guard<std::mutex> lock(mutex);
            handle = nullptr;
        });
        Touch();
        const QString mode_name = DeviceModeName(h.StringChoices(h.Find(SANE_NAME_SCAN_MODE)), s.mode);
        if (!mode_name.isEmpty())
            h.SetString(h.Find(SANE_NAME_SCAN_MODE), mode_name);
        if (!s.source.isEmpty())
            h.SetString(h.Find(SANE_NAME_SCAN_SOURCE), s.source);
        // Options depend on each other (a mode may change the resolutions): the resolution goes last.
        const int res = h.Find(SANE_NAME_SCAN_RESOLUTION);
        if (res > 0) {
            // A range takes the resolution asked for (the device rounds it to its steps); a list the nearest.
            int lo = 0, hi = 0;
            h.SetNumber(res, h.NumberRange(res, &lo, &hi)
                                 ? std::clamp(s.resolution, lo, hi)
                                 : NearestResolution(h.NumberChoices(res), s.resolution));
        }
        const int dpi = res > 0 ? h.NumberValue(res) : s.resolution;
        const bool feeder = IsFeederSource(h.StringValue(h.Find(SANE_NAME_SCAN_SOURCE)));

        int pages = 0;
        bool feeder_empty = false;
        while (!feeder_empty) {
            xPageAssembler page;
            bool page_started = false;
            auto last_preview = Clock::now() - kPreviewInterval; // the first piece is shown at once
            do {
                if (cancel)
                    throw xScanStop{true, {}};
                Touch();
                SANE_Status st = sane_start(h.get());
                Touch();
                if (st == SANE_STATUS_NO_DOCS && !page_started && feeder && pages > 0) {
                    feeder_empty = true; // every page is in
                    break;
                }
                if (st == SANE_STATUS_CANCELLED || cancel)
                    throw xScanStop{true, {}};
                if (st != SANE_STATUS_GOOD)
                    throw xScanStop{false, SaneStatusText(st)};
                page_started = true;
                SANE_Parameters p;
                st = sane_get_parameters(h.get(), &p);
                if (st != SANE_STATUS_GOOD)
                    throw xScanStop{false, SaneStatusText(st)};
                page.BeginFrame(FormatOf(p));
                std::vector<SANE_Byte> buf(kReadChunk);
                for (;;) {
                    SANE_Int len = 0;
                    st = sane_read(h.get(), buf.data(), kReadChunk, &len);
                    Touch();
                    if (cancel || st == SANE_STATUS_CANCELLED)
                        throw xScanStop{true, {}};
                    if (st == SANE_STATUS_EOF)
                        break;
                    if (st != SANE_STATUS_GOOD)
                        throw xScanStop{false, SaneStatusText(st)};
                    page.Add(reinterpret_cast<const char *>(buf.data()), len);
                    if (Clock::now() - last_preview >= kPreviewInterval) {
                        last_preview = Clock::now();
                        xScanEvent e;
                        e.type = xScanEvent::Progress;
                        e.page = pages + 1;
                        const QImage &so_far = page.Image();
                        e.image = so_far.width() > s.preview_side || so_far.height() > s.preview_side
                                      ? so_far.scaled(s.preview_side, s.preview_side, Qt::KeepAspectRatio)
                                      : so_far.copy();
                        if (page.LinesTotal() > 0)
                            e.percent = int(qint64(page.LinesDone()) * 100 / page.LinesTotal());
                        Post(std::move(e));
                    }
                }
                page.EndFrame();
            } while (!page.PageComplete());
            if (feeder_empty)
                break;

            ++pages;
            xScanEvent e;
            e.type = xScanEvent::PageDone;
            e.page = pages;
            e.dpi = dpi;
            e.image = InMode(page.TakeImage(), s.mode);
            // The page keeps its resolution: the stored JPEG carries it, and recognition reads it.
            e.image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
            e.image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
            Post(std::move(e));
            if (!feeder || (s.max_pages > 0 && pages >= s.max_pages))
                break;
        }
        sane_cancel(h.get());
        xScanEvent finished;
        finished.type = xScanEvent::Finished;
        Post(std::move(finished));
    } catch (const xScanStop &stop) {
        // Closing the device (already done when we get here) ends a scan still in progress.
        xScanEvent e;
        e.type = stop.cancelled ? xScanEvent::Cancelled : xScanEvent::Failed;
        e.message = stop.message;
        if (!stop.cancelled)
            LogLine(u"Scan failed: "_s + stop.message);
        Post(std::move(e));
    } catch (const xError &err) {
        xScanEvent e;
        e.type = xScanEvent::Failed;
        e.message = err.message();
        LogLine(u"Scan failed: "_s + err.message());
        Post(std::move(e));
    }
    running = false;
    wake.notify_all();
}

xScanSession::xScanSession(const xScanSettings &settings)
    : settings_(settings), state_(std::make_shared<State>())
{
}

xScanSession::~xScanSession()
{
    if (!started_)
        return;
    if (state_->running) {
        Cancel();
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->wake.wait_for(lock, kJoinWait, [this] { return !state_->running; });
        state_->abandoned = true;
    }
    // A scanner that never answers keeps its thread, which holds the state; otherwise the thread ends.
    if (!state_->running)
        state_->thread.Wait();
}

void xScanSession::Start()
{
    if (started_)
        return;
    started_ = true;
    state_->running = true;
    state_->Touch();
    // The thread holds the state, so a thread left behind by a hung scanner never touches freed memory.
    state_->thread = StartInBackground([state = state_, s = settings_](xBackgroundTask &) { state->Run(s); });
}

void xScanSession::Cancel()
{
    state_->cancel = true;
    std::lock_guard<std::mutex> lock(state_->mutex);
    // SANE allows cancelling from another thread; a read in progress returns at once.
    if (state_->handle)
        sane_cancel(state_->handle);
}

xScanEvent xScanSession::Next(int timeout_ms)
{
    if (ended_ || !started_)
        return {};
    std::unique_lock<std::mutex> lock(state_->mutex);
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (!state_->events.empty()) {
            xScanEvent e = std::move(state_->events.front());
            state_->events.pop_front();
            ended_ = e.type == xScanEvent::Finished || e.type == xScanEvent::Failed ||
                     e.type == xScanEvent::Cancelled;
            return e;
        }
        if (NowMs() - state_->last_activity > settings_.stall_timeout_ms) {
            // The scanner stopped answering: it is asked to stop, and whatever it does later is dropped.
            state_->abandoned = true;
            state_->cancel = true;
            if (state_->handle)
                sane_cancel(state_->handle);
            ended_ = true;
            LogLine(u"Scan abandoned: the scanner stopped answering"_s);
            xScanEvent e;
            e.type = xScanEvent::Failed;
            e.message = u"The scanner stopped answering (is it switched on and connected?)"_s;
            return e;
        }
        if (Clock::now() >= until)
            return {};
        // Awake again when the silence would reach the limit, so a scanner that stops is noticed then.
        const auto stall_at = Clock::time_point(
            std::chrono::milliseconds(state_->last_activity + settings_.stall_timeout_ms + 1));
        const auto step = std::min({until, Clock::now() + std::chrono::milliseconds(100), stall_at});
        state_->wake.wait_until(lock, step);
    }
}

int RunScanBlocking(const xScanSettings &settings, const std::function<void(const QImage &, int)> &on_page)
{
    xScanSession session(settings);
    session.Start();
    int pages = 0;
    for (;;) {
        xScanEvent e = session.Next(1000);
        switch (e.type) {
        case xScanEvent::PageDone:
            ++pages;
            if (on_page)
                on_page(e.image, e.dpi);
            break;
        case xScanEvent::Finished:
            return pages;
        case xScanEvent::Failed:
            throw xError(u"The scan failed: "_s + e.message);
        case xScanEvent::Cancelled:
            throw xError(u"The scan was cancelled"_s);
        default:
            break;
        }
    }
}
