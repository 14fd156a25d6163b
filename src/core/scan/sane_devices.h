// Scanners through SANE: the process-wide SANE session, the device list and what a device offers
// (resolutions, the three scan modes, its sources). GUI-free; every call may block for seconds.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One scanner as SANE names it.
struct xScanDevice
{
    QString name;   // SANE device name, e.g. "test:0", "genesys:libusb:001:004"
    QString vendor; // "Noname", "Canon"
    QString model;
    QString type; // "flatbed scanner", "virtual device"

    // "Canon LiDE 220 (flatbed scanner)" for lists and messages.
    QString Caption() const;
};

// The three modes the program offers; a device lacking line art gets grey scanned and made black and
// white here.
enum class xScanMode
{
    Color,
    Gray,
    Lineart,
};
// "Color", "Gray", "Lineart": the names the command line takes.
QString ScanModeName(xScanMode mode);
// Reads a name above (any case; "Colour" and "Grey" too); false for anything else.
bool ParseScanMode(const QString &text, xScanMode *mode);

// What one device offers for the scan dialog.
struct xDeviceOptions
{
    QList<int> resolutions; // dots per inch, ascending; empty when the device has no resolution option
    int resolution = 0;     // the device's current resolution
    QStringList sources;    // the device's own names ("Flatbed", "ADF"); empty without a source option
    QString source;         // the current one
    QStringList modes;      // the device's own mode names
};

// A source that takes pages from a document feeder ("ADF", "Automatic Document Feeder", "ADF Duplex").
bool IsFeederSource(const QString &source);
// The feeder among sources, or empty.
QString FeederSource(const QStringList &sources);

// Lists the scanners SANE can reach (local and network backends, as its configuration says). Throws
// xError when SANE cannot be started or the list cannot be read, or when an earlier scan still holds
// the scanners and does not answer.
QList<xScanDevice> ListScanDevices();

// Opens the device and reads its options. Throws xError (unknown device, busy, no access).
xDeviceOptions ReadDeviceOptions(const QString &device);

// The resolution of choices nearest to wanted (wanted itself when choices is empty).
int NearestResolution(const QList<int> &choices, int wanted);
