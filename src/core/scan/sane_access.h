// Inside the scan subsystem: the one lock that serialises every SANE call of the process, SANE's start,
// device handles and the option helpers shared by the device list and the scan session.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>

#include <sane/sane.h>

// Holds SANE for the caller: SANE is started on first use and its calls never run on two threads at once.
// A scan that stopped answering keeps the lock; the next caller waits a few seconds and then gets xError.
std::unique_lock<std::timed_mutex> LockSane();

// SANE's own text for a status ("Document feeder out of documents").
QString SaneStatusText(SANE_Status status);

// An open device, closed when it goes; the caller holds the SANE lock for its whole life.
class xSaneHandle
{
public:
    // Throws xError naming the device and SANE's reason.
    explicit xSaneHandle(const QString &device);
    ~xSaneHandle();
    xSaneHandle(const xSaneHandle &) = delete;
    xSaneHandle &operator=(const xSaneHandle &) = delete;

    SANE_Handle get() const { return handle_; }

    // The option's index, or -1 when the device lacks it or it is inactive.
    int Find(const char *name) const;
    // The string list an option offers, or its word list / range of numbers (fixed ones rounded).
    QStringList StringChoices(int option) const;
    QList<int> NumberChoices(int option) const;
    // The bounds of an option that takes any number of a range; false for a list or no constraint.
    bool NumberRange(int option, int *lo, int *hi) const;
    QString StringValue(int option) const;
    int NumberValue(int option) const;
    // Sets an option when it can be set; false when the device refused it (the scan goes on with the
    // device's own value).
    bool SetString(int option, const QString &value);
    bool SetNumber(int option, int value);

private:
    SANE_Handle handle_ = nullptr;
};
