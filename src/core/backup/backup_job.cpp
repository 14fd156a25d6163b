// Progress and cancellation of a long backup or restore.
#include "core/backup/backup_job.h"

#include "core/shell/units.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

void xJobControl::Check() const
{
    if (cancelled_)
        throw xCancelled(u"The work was cancelled; nothing was changed."_s);
}

void xJobControl::Stage(const QString &stage, int from, int to, bool bytes)
{
    {
        std::lock_guard lock(mutex_);
        now_.stage = stage;
        now_.bytes = bytes;
        now_.done = 0;
        now_.total = 0;
        // Percent becomes permille here, so a stage given as 20..60 covers 200..600 of the 1000
        // that permille counts.
        from_ = from * 10;
        to_ = to * 10;
        // Setting -1 makes sure the Progress(0, 0) below always reports, even when the new stage
        // starts at the permille last reported.
        last_ = -1;
    }
    Progress(0, 0);
}

void xJobControl::Progress(qint64 done, qint64 total)
{
    xJobProgress report;
    {
        std::lock_guard lock(mutex_);
        // For example, a stage of 20..60 with 50 of 200 done gives a share of 0.25 and a permille
        // of 200 + 0.25 * 400 = 300. A total of 0 or less gives the stage's start, and done is
        // clamped into 0..total.
        const double share = total > 0 ? double(std::clamp<qint64>(done, 0, total)) / double(total) : 0.0;
        const int permille = from_ + int(share * (to_ - from_));
        now_.done = done;
        now_.total = total;
        now_.permille = permille;
        // The figures in now_ are always updated, but the reporter is called only when the
        // permille changes.
        if (permille == last_)
            return;
        last_ = permille;
        report = now_;
    }
    // The reporter is called outside the lock, with a copy taken under it.
    if (reporter_)
        reporter_(report);
}

QString ProgressFigures(const xJobProgress &p)
{
    // Without a total there is nothing to count against, so no figures are shown.
    if (p.total <= 0)
        return {};
    const QLocale locale;
    if (!p.bytes)
        return u"%1 of %2 rows"_s.arg(locale.toString(p.done), locale.toString(p.total));
    return u"%1 of %2"_s.arg(ReadableSize(p.done), ReadableSize(p.total));
}
