// Progress and cancellation of a long backup or restore.
#include "core/backup/backup_job.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void xJobControl::Check() const
{
    if (cancelled_)
        throw xCancelled(u"The work was cancelled; nothing was changed."_s);
}

void xJobControl::Stage(const QString &stage, int from, int to)
{
    {
        std::lock_guard lock(mutex_);
        stage_ = stage;
        from_ = from;
        to_ = to;
        last_ = -1;
    }
    Progress(0, 1);
}

void xJobControl::Progress(qint64 done, qint64 total)
{
    int percent = 0;
    QString stage;
    {
        std::lock_guard lock(mutex_);
        const double share = total > 0 ? double(std::clamp<qint64>(done, 0, total)) / double(total) : 1.0;
        percent = from_ + int(share * (to_ - from_));
        if (percent == last_)
            return;
        last_ = percent;
        stage = stage_;
    }
    if (reporter_)
        reporter_(percent, stage);
}
