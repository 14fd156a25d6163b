// The text extraction helper and the batches it runs: the protocol between the program and
// folioquell-extract, the helper's limits, and what happens when a document takes the helper down.
//
// Program -> helper (standard input): "limits CPU TOOL_SECONDS MAX_TEXT_BYTES" then one line per document,
// "ID<TAB>COMPRESSED<TAB>CLASS<TAB>PATH" (PATH holds the stored content), then end of input.
// Helper -> program (standard output): "B ID" when it starts a document, then
// "R ID OK REASON_BYTES TEXT_BYTES" followed by the reason and the text in UTF-8.
#include "core/search/extract_batch.h"

#include "core/shell/errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Exit status of a helper stopped by its processor-time limit.
constexpr int kExitCpuLimit = 77;

// SIGXCPU arrives when the soft RLIMIT_CPU is reached. _exit ends the helper with kExitCpuLimit,
// which HelperEndReason tells apart from a crash.
extern "C" void OnCpuLimit(int)
{
    _exit(kExitCpuLimit);
}

double CpuSecondsUsed()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    // User plus system processor time of the whole process, with the microsecond parts added as a
    // fraction.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The processor-time limit of the next document: what was used so far plus the allowance.
void AllowCpuSeconds(int seconds)
{
    struct rlimit lim;
    getrlimit(RLIMIT_CPU, &lim);
    // RLIMIT_CPU counts the process's total time, so the allowance is added to what was used
    // already, plus 1 for the dropped fraction. With 12.7 s used and 30 allowed, the soft limit is
    // 12 + 30 + 1 = 43.
    const rlim_t soft = rlim_t(CpuSecondsUsed()) + rlim_t(seconds) + 1;
    // The soft limit may not exceed the hard limit, so it is capped unless the hard limit is
    // unlimited.
    lim.rlim_cur = lim.rlim_max == RLIM_INFINITY ? soft : std::min<rlim_t>(soft, lim.rlim_max);
    setrlimit(RLIMIT_CPU, &lim);
}

// A single write may take fewer bytes than asked, so this loops until all are written. It returns
// false on an error or a zero-byte write, which the helper treats as losing the program and exits
// with 3.
bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray CutUtf8(QByteArray bytes, qint64 max)
{
    if (bytes.size() <= max)
        return bytes;
    qsizetype end = qsizetype(max);
    // Never end inside a character.
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

struct Reply
{
    enum Kind
    {
        Begin,
        Result
    } kind;
    int doc_id = 0;
    xExtractResult result;
};

// Takes complete replies off the front of buf. False on a reply that breaks the protocol.
bool ParseReplies(QByteArray &buf, QList<Reply> &out, qint64 max_text_bytes)
{
    for (;;) {
        const qsizetype nl = buf.indexOf('\n');
        // A header without its newline yet is kept for the next read, but only up to 256 bytes;
        // anything longer breaks the protocol.
        if (nl < 0)
            return buf.size() < 256;
        const QList<QByteArray> head = buf.left(nl).split(' ');
        if (head.size() == 2 && head[0] == "B") {
            out.append({Reply::Begin, head[1].toInt(), {}});
            buf.remove(0, nl + 1);
            continue;
        }
        if (head.size() != 5 || head[0] != "R")
            return false;
        bool ok1 = false, ok2 = false;
        const qint64 reason_len = head[3].toLongLong(&ok1);
        const qint64 text_len = head[4].toLongLong(&ok2);
        // The lengths are bounded, so a bad header cannot make the program wait for a huge body.
        // The helper cuts the reason to 4000 bytes and the text to its own maximum.
        if (!ok1 || !ok2 || reason_len < 0 || text_len < 0 || reason_len > 65536 || text_len > max_text_bytes)
            return false;
        // The body is not all here yet, so the header stays in buf and is parsed again when more
        // output arrives.
        if (buf.size() < nl + 1 + reason_len + text_len)
            return true;
        Reply r{Reply::Result, head[1].toInt(), {}};
        r.result.ok = head[2] == "1";
        r.result.reason = QString::fromUtf8(buf.mid(nl + 1, reason_len));
        r.result.text = QString::fromUtf8(buf.mid(nl + 1 + reason_len, text_len));
        out.append(std::move(r));
        buf.remove(0, nl + 1 + reason_len + text_len);
    }
}

// Exit code 77 with a normal exit means the SIGXCPU handler ran; death by a signal shows as
// CrashExit.
QString HelperEndReason(const QProcess &p, int cpu_seconds)
{
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == kExitCpuLimit)
        return u"The extraction took longer than %1 s of processor time"_s.arg(cpu_seconds);
    if (p.exitStatus() == QProcess::CrashExit)
        return u"The extraction helper crashed on this document"_s;
    return u"The extraction helper ended on this document (exit status %1)"_s.arg(p.exitCode());
}

} // namespace

// The first executable among the environment override, the program's own folder and the build
// folder wins; otherwise the helper is looked up on PATH.
QString ExtractHelperPath()
{
    const QString name = u"folioquell-extract"_s;
    QStringList candidates;
    const QString env = qEnvironmentVariable("FOLIOQUELL_EXTRACT_HELPER");
    if (!env.isEmpty())
        candidates << env;
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    const QString build = qEnvironmentVariable("FOLIOQUELL_BINARY_DIR");
    if (!build.isEmpty())
        candidates << QDir(build).filePath(u"bin/"_s + name);
    for (const QString &c : candidates)
        if (QFileInfo(c).isExecutable())
            return c;
    return QStandardPaths::findExecutable(name);
}

// The jobs are sent to one helper; if it ends or is killed midway, the first job without an
// outcome gets a failure and a new helper starts with the job after it. One bad document therefore
// costs only its own text. QTemporaryDir removes the folder when the function returns.
void RunExtractBatch(const QList<xExtractJob> &jobs, const xExtractLimits &limits,
                     const std::function<void(xExtractOutcome &&)> &on_result,
                     const std::function<bool()> &cancelled)
{
    if (jobs.isEmpty())
        return;
    const QString helper = ExtractHelperPath();
    if (helper.isEmpty())
        throw xError(u"The text extraction helper folioquell-extract is not installed"_s);
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(u"folioquell-extract-XXXXXX"_s));
    if (!dir.isValid())
        throw xError(u"Cannot create a folder for text extraction: %1"_s.arg(dir.errorString()));

    QStringList lines;
    for (const xExtractJob &job : jobs) {
        const QString path = dir.filePath(u"%1.stored"_s.arg(job.doc_id));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(job.stored) != job.stored.size() || !f.flush())
            throw xError(u"Cannot write %1: %2"_s.arg(path, f.errorString()));
        lines << u"%1\t%2\t%3\t%4"_s.arg(job.doc_id).arg(job.compressed ? 1 : 0).arg(job.class_name, path);
    }
    const QString work = dir.filePath(u"work"_s);
    QDir().mkpath(work);

    qsizetype next = 0; // first job without an outcome
    while (next < jobs.size()) {
        if (cancelled && cancelled())
            return;
        QProcess p;
        p.setProgram(helper);
        p.setArguments({work});
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setStandardErrorFile(QProcess::nullDevice());
        const rlim_t mem = rlim_t(limits.memory_bytes);
        // The modifier runs in the child before the helper starts, so the address-space limit and
        // lower priority apply only to the helper. Allocations over the limit then fail there as
        // bad_alloc.
        p.setChildProcessModifier([mem] {
            struct rlimit as_limit = {mem, mem};
            setrlimit(RLIMIT_AS, &as_limit);
            // Background work gives way to the user's programs.
            setpriority(PRIO_PROCESS, 0, 10);
        });
        p.start();
        if (!p.waitForStarted(10000))
            throw xError(
                u"The text extraction helper %1 cannot be started: %2"_s.arg(helper, p.errorString()));
        QByteArray input = u"limits %1 %2 %3\n"_s.arg(limits.cpu_seconds)
                               .arg(limits.tools.seconds)
                               .arg(limits.max_text_bytes)
                               .toUtf8();
        // Only the jobs from next on are sent, so a restarted helper resumes after the document
        // that ended the last one.
        input += lines.mid(next).join(u'\n').toUtf8() + '\n';
        p.write(input);
        // End of input lets the helper's read loop finish after the last line and exit with 0.
        p.closeWriteChannel();

        QByteArray buf;
        int current = -1; // document the helper is working on
        QDeadlineTimer doc_deadline{std::chrono::seconds(limits.wall_seconds)};
        QString failure;
        bool broken = false;
        for (;;) {
            // The state is read before waiting, so after the helper ends one more read drains its
            // output before the loop stops.
            const bool running = p.state() != QProcess::NotRunning;
            if (running)
                p.waitForReadyRead(100);
            buf += p.readAllStandardOutput();
            QList<Reply> replies;
            if (!ParseReplies(buf, replies, limits.max_text_bytes))
                broken = true;
            for (Reply &r : replies) {
                if (r.kind == Reply::Begin) {
                    current = r.doc_id;
                    // The wall-clock deadline restarts at each Begin and is only checked while a
                    // document is open; time between a Result and the next Begin is not counted.
                    doc_deadline.setRemainingTime(std::chrono::seconds(limits.wall_seconds));
                    continue;
                }
                // Results arrive in job order, so only one for the next expected job is taken;
                // other ids are ignored.
                if (next < jobs.size() && jobs.at(next).doc_id == r.doc_id) {
                    ++next;
                    current = -1;
                    on_result({r.doc_id, std::move(r.result)});
                }
            }
            if (broken) {
                failure = u"The extraction helper wrote something unreadable for this document"_s;
                p.kill();
                p.waitForFinished(5000);
                break;
            }
            if (!running)
                break;
            if (cancelled && cancelled()) {
                p.kill();
                p.waitForFinished(5000);
                return;
            }
            if (current >= 0 && doc_deadline.hasExpired()) {
                failure = u"The extraction took longer than %1 s"_s.arg(limits.wall_seconds);
                p.kill();
                p.waitForFinished(5000);
                break;
            }
        }
        if (next >= jobs.size())
            break;
        // The helper ended before every document had its outcome: the one it was on gets "no text".
        if (failure.isEmpty())
            failure = HelperEndReason(p, limits.cpu_seconds);
        // Results come in order, so the first job without an outcome is the one the helper was on
        // when it ended or was killed.
        const int doc_id = jobs.at(next).doc_id;
        ++next;
        on_result({doc_id, xExtractResult::Failure(failure)});
    }
}

// The helper side reads the limits line and then one job per line. For each job it writes "B",
// extracts, and writes the "R" reply. It returns 2 for unreadable input and 3 when standard output
// cannot be written.
int RunExtractHelper()
{
    std::signal(SIGXCPU, OnCpuLimit);
    const QStringList args = QCoreApplication::arguments();
    const QString work = args.size() > 1 ? args.at(1) : QDir::tempPath();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QList<QByteArray> head = in.readLine().trimmed().split(' ');
    if (head.size() != 4 || head[0] != "limits")
        return 2;
    // Floors keep the limits usable: at least 1 s of processor time, 1 s for tools and 1024 bytes
    // of text.
    const int cpu_seconds = std::max(1, head[1].toInt());
    xToolLimits tools;
    tools.seconds = std::max(1, head[2].toInt());
    const qint64 max_text = std::max<qint64>(1024, head[3].toLongLong());
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        const QList<QByteArray> f = line.trimmed().split('\t');
        // Lines without four tab-separated fields are skipped with no reply.
        if (f.size() != 4)
            continue;
        const int id = f[0].toInt();
        // "B" goes out before any work, so the program knows which document to blame if the helper
        // dies on it.
        if (!WriteAll(1, "B " + QByteArray::number(id) + '\n'))
            return 3;
        AllowCpuSeconds(cpu_seconds);
        xExtractResult result;
        try {
            QFile stored_file(QString::fromUtf8(f[3]));
            if (!stored_file.open(QIODevice::ReadOnly))
                result = xExtractResult::Failure(u"Cannot read the stored content"_s);
            else
                result = ExtractStoredContent(stored_file.readAll(), f[1] == "1", QString::fromUtf8(f[2]),
                                              work, tools);
        } catch (const std::bad_alloc &) {
            result = xExtractResult::Failure(u"The extraction needed more memory than it may use"_s);
        } catch (const xError &e) {
            result = xExtractResult::Failure(e.message());
        }
        const QByteArray reason = result.reason.toUtf8().left(4000);
        const QByteArray text = CutUtf8(result.text.toUtf8(), max_text);
        const QByteArray header = "R " + QByteArray::number(id) + ' ' + (result.ok ? '1' : '0') + ' ' +
                                  QByteArray::number(reason.size()) + ' ' + QByteArray::number(text.size()) +
                                  '\n';
        // Header, reason and text follow each other in the order ParseReplies reads them.
        if (!WriteAll(1, header) || !WriteAll(1, reason) || !WriteAll(1, text))
            return 3;
    }
    return 0;
}
