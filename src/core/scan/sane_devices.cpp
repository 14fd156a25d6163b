// Scanners through SANE: one lock around SANE for the whole process, the device list, device handles and
// their options, and the three scan modes mapped onto each device's own mode names.
#include "core/scan/sane_devices.h"

#include "core/scan/sane_access.h"
#include "core/shell/errors.h"

#include <QByteArray>

#include <sane/saneopts.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// This lock guards every SANE call and g_sane_started. It is timed so that waiting on a scan that
// hangs has a limit.
std::timed_mutex g_sane_mutex;
// It is read and set only under g_sane_mutex.
bool g_sane_started = false;

// How long a caller waits for an earlier scan to give SANE back.
constexpr auto kSaneLockWait = std::chrono::seconds(3);

// Resolutions offered when a device accepts a whole range.
constexpr int kCommonResolutions[] = {75, 100, 150, 200, 300, 400, 600, 1200};

QString Text(SANE_String_Const s)
{
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

std::unique_lock<std::timed_mutex> LockSane()
{
    // The lock is deferred so the wait can be bounded. If sane_init fails, the lock is released as
    // the exception leaves, and the next caller tries the start again.
    std::unique_lock<std::timed_mutex> lock(g_sane_mutex, std::defer_lock);
    if (!lock.try_lock_for(kSaneLockWait))
        throw xError(u"The scanner is still busy with an earlier scan that does not answer. Switch the "
                     u"scanner off and on, or start the program again."_s);
    if (!g_sane_started) {
        SANE_Int version = 0;
        const SANE_Status st = sane_init(&version, nullptr);
        if (st != SANE_STATUS_GOOD)
            throw xError(u"The scanner library (SANE) could not be started: "_s + SaneStatusText(st));
        g_sane_started = true;
    }
    // Moving the lock out hands it to the caller, who holds SANE until it is destroyed.
    return lock;
}

QString SaneStatusText(SANE_Status status)
{
    return Text(sane_strstatus(status));
}

QString xScanDevice::Caption() const
{
    // Vendor and model are used, or the device name when both are empty. The type follows in
    // brackets when there is one.
    QString text = (vendor + u' ' + model).trimmed();
    if (text.isEmpty())
        text = name;
    if (!type.isEmpty())
        text += u" ("_s + type + u')';
    return text;
}

QString ScanModeName(xScanMode mode)
{
    switch (mode) {
    case xScanMode::Color:
        return u"Color"_s;
    case xScanMode::Gray:
        return u"Gray"_s;
    case xScanMode::Lineart:
        return u"Lineart"_s;
    }
    // This is reached only for a value outside the enumeration, and the name is then empty.
    return {};
}

bool ParseScanMode(const QString &text, xScanMode *mode)
{
    // Case and surrounding spaces are ignored, and British spellings are accepted. On false, *mode
    // is left as it was.
    const QString t = text.trimmed().toLower();
    if (t == u"color"_s || t == u"colour"_s)
        *mode = xScanMode::Color;
    else if (t == u"gray"_s || t == u"grey"_s)
        *mode = xScanMode::Gray;
    else if (t == u"lineart"_s || t == u"line-art"_s || t == u"line art"_s)
        *mode = xScanMode::Lineart;
    else
        return false;
    return true;
}

bool IsFeederSource(const QString &source)
{
    const QString s = source.toLower();
    // The match is on a substring, so both "ADF Duplex" and "Automatic Document Feeder" count.
    return s.contains(u"adf"_s) || s.contains(u"feeder"_s);
}

QString FeederSource(const QStringList &sources)
{
    // The first feeder in the device's order wins. The result is empty when there is none.
    for (const QString &s : sources)
        if (IsFeederSource(s))
            return s;
    return {};
}

int NearestResolution(const QList<int> &choices, int wanted)
{
    if (choices.isEmpty())
        return wanted;
    int best = choices.first();
    // Strict less-than keeps the earlier choice on a tie: with choices 200 and 400, a wanted 300
    // gives 200.
    for (int c : choices)
        if (std::abs(c - wanted) < std::abs(best - wanted))
            best = c;
    return best;
}

// --- Device handles and options ------------------------------------------------------------------------

xSaneHandle::xSaneHandle(const QString &device)
{
    const QByteArray name = device.toUtf8();
    const SANE_Status st = sane_open(name.constData(), &handle_);
    if (st != SANE_STATUS_GOOD) {
        handle_ = nullptr;
        throw xError(u"The scanner \"%1\" cannot be opened: %2"_s.arg(device, SaneStatusText(st)));
    }
}

xSaneHandle::~xSaneHandle()
{
    if (handle_)
        sane_close(handle_);
}

int xSaneHandle::Find(const char *name) const
{
    SANE_Int count = 0;
    // Under the SANE standard, option 0 holds the device's option count, so the search starts at
    // 1.
    if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle_, i);
        // An option that matches but is inactive counts as missing.
        if (d && d->name && qstrcmp(d->name, name) == 0)
            return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
    }
    return -1;
}

QStringList xSaneHandle::StringChoices(int option) const
{
    QStringList out;
    // Option -1 from Find, or option 0, gets no descriptor and so an empty list.
    const SANE_Option_Descriptor *d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
    if (!d || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return out;
    for (const SANE_String_Const *s = d->constraint.string_list; s && *s; ++s)
        out.append(Text(*s));
    return out;
}

QList<int> xSaneHandle::NumberChoices(int option) const
{
    QList<int> out;
    const SANE_Option_Descriptor *d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
        return out;
    // Fixed-point values are rounded to whole numbers, so 299.6 becomes 300.
    auto number = [d](SANE_Word w) {
        return d->type == SANE_TYPE_FIXED ? int(std::lround(SANE_UNFIX(w))) : int(w);
    };
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        const SANE_Word *list = d->constraint.word_list;
        // The first word of the word list is its length.
        for (int i = 1; i <= list[0]; ++i)
            out.append(number(list[i]));
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const int lo = number(d->constraint.range->min), hi = number(d->constraint.range->max);
        // Only common resolutions inside the range are offered. A range of 50..600 gives 75 up to
        // 600. A range of 1300..2400 holds none, so its minimum is offered alone.
        for (int r : kCommonResolutions)
            if (r >= lo && r <= hi)
                out.append(r);
        if (out.isEmpty())
            out.append(lo);
    }
    // Sorting and removing duplicates handles lists out of order and fixed values that round to
    // the same number.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool xSaneHandle::NumberRange(int option, int *lo, int *hi) const
{
    const SANE_Option_Descriptor *d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
        d->constraint_type != SANE_CONSTRAINT_RANGE || !d->constraint.range)
        return false;
    auto number = [d](SANE_Word w) {
        return d->type == SANE_TYPE_FIXED ? int(std::lround(SANE_UNFIX(w))) : int(w);
    };
    *lo = number(d->constraint.range->min);
    *hi = number(d->constraint.range->max);
    return true;
}

QString xSaneHandle::StringValue(int option) const
{
    const SANE_Option_Descriptor *d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
    if (!d || d->type != SANE_TYPE_STRING || d->size <= 0)
        return {};
    // One extra zero byte ends the text even when the device fills all size bytes.
    std::vector<char> buf(size_t(d->size) + 1, '\0');
    if (sane_control_option(handle_, option, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    return QString::fromUtf8(buf.data());
}

int xSaneHandle::NumberValue(int option) const
{
    const SANE_Option_Descriptor *d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
        d->size < SANE_Int(sizeof(SANE_Word)))
        return 0;
    // Array options hand back several words; the first is the value wanted here.
    std::vector<SANE_Word> buf(size_t(d->size) / sizeof(SANE_Word) + 1, 0);
    // A missing option, a non-numeric option and a failed read all give 0, the same as a real
    // value of 0.
    if (sane_control_option(handle_, option, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD)
        return 0;
    return d->type == SANE_TYPE_FIXED ? int(std::lround(SANE_UNFIX(buf[0]))) : int(buf[0]);
}

bool xSaneHandle::SetString(int option, const QString &value)
{
    const SANE_Option_Descriptor *d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
    if (!d || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    QByteArray bytes = value.toUtf8();
    // Room must remain for the terminating zero. With size 32, a 31-byte value is sent and 32
    // bytes are refused. The bytes are then padded to the option's full size.
    if (bytes.size() >= d->size)
        return false;
    bytes.resize(d->size, '\0');
    return sane_control_option(handle_, option, SANE_ACTION_SET_VALUE, bytes.data(), nullptr) ==
           SANE_STATUS_GOOD;
}

bool xSaneHandle::SetNumber(int option, int value)
{
    const SANE_Option_Descriptor *d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    // For fixed options, SANE_FIX turns the integer into SANE's fixed-point form.
    SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(double(value)) : SANE_Word(value);
    return sane_control_option(handle_, option, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
}

// --- The device list -----------------------------------------------------------------------------------

QList<xScanDevice> ListScanDevices()
{
    const auto lock = LockSane();
    const SANE_Device **list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones. The list belongs to SANE, so its
    // strings are copied while the lock is held.
    const SANE_Status st = sane_get_devices(&list, SANE_FALSE);
    if (st != SANE_STATUS_GOOD)
        throw xError(u"The list of scanners cannot be read: "_s + SaneStatusText(st));
    QList<xScanDevice> out;
    for (const SANE_Device **d = list; d && *d; ++d)
        out.append({Text((*d)->name), Text((*d)->vendor), Text((*d)->model), Text((*d)->type)});
    return out;
}

xDeviceOptions ReadDeviceOptions(const QString &device)
{
    // The lock is declared before the handle, so the handle is destroyed first and sane_close runs
    // under the lock.
    const auto lock = LockSane();
    xSaneHandle h(device);
    xDeviceOptions o;
    const int res = h.Find(SANE_NAME_SCAN_RESOLUTION);
    o.resolutions = h.NumberChoices(res);
    o.resolution = h.NumberValue(res);
    // The device's current resolution is added when it is missing from the choices, such as 250
    // from a range, and the list is kept in order.
    if (res > 0 && !o.resolutions.contains(o.resolution) && o.resolution > 0) {
        o.resolutions.append(o.resolution);
        std::sort(o.resolutions.begin(), o.resolutions.end());
    }
    const int src = h.Find(SANE_NAME_SCAN_SOURCE);
    o.sources = h.StringChoices(src);
    o.source = h.StringValue(src);
    // Modes keep the device's own names.
    o.modes = h.StringChoices(h.Find(SANE_NAME_SCAN_MODE));
    return o;
}
