// Throughput of the stored-form codecs: bzip2 compression of document-like contents and JPEG encoding
// and decoding of generated photographs of a few megapixels. Prints figures; asserts nothing.
#include "core/store/compression.h"
#include "core/store/image_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <cmath>

namespace {

// A smooth picture with some noise, which costs a JPEG encoder about what a photograph does.
QImage Photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run, so figures from different runs encode the
    // same content.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Noise of 0 to 23 is added to the red and green ramps, and the mask wraps overflow.
            // For example, x * 255 / w = 250 plus n = 20 gives 270, and 270 & 0xff is 14. Blue
            // stays within 27 to 227.
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x * 255 / w + n) & 0xff, (y * 255 / h + n) & 0xff,
                           int(127 + 100 * std::sin((x + y) / 40.0)) & 0xff);
        }
    }
    return image;
}

QByteArray Text(qsizetype size)
{
    QByteArray data;
    data.reserve(size);
    QRandomGenerator rng(11);
    // The last line can overshoot the requested size, so the truncate below cuts the data to
    // exactly size bytes.
    while (data.size() < size)
        data += "Paragraph " + QByteArray::number(rng.bounded(5000)) + ": the quick brown fox, invoice " +
                QByteArray::number(rng.bounded(1000000)) + ".\n";
    data.truncate(size);
    return data;
}

double MBps(qsizetype bytes, qint64 ns)
{
    // Gives MiB per second, and returns 0 when no time was measured instead of dividing by zero.
    return ns > 0 ? double(bytes) / (1024.0 * 1024.0) / (double(ns) / 1e9) : 0.0;
}

} // namespace

// Every figure is timed once with no warm-up, and both codecs run in this one process after
// InitImageCodecs.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    InitImageCodecs();
    QElapsedTimer timer;

    out << "bzip2, block size 1\n";
    // The same bzip2 settings run on contents that compress well and on a JPEG that is already
    // compressed, which shows both ends of the ratio.
    for (const auto &[label, content] : {std::pair{"text 16 MiB", Text(16 * 1024 * 1024)},
                                         std::pair{"jpeg 4 MP", EncodeJpeg(Photo(2400, 1700))}}) {
        // The timer is restarted before each call, so each figure covers only that one step.
        timer.start();
        const QByteArray packed = CompressContent(content);
        const qint64 c_ns = timer.nsecsElapsed();
        timer.start();
        const QByteArray unpacked = DecompressContent(packed);
        const qint64 d_ns = timer.nsecsElapsed();
        // The percentage is the packed size over the original size. MISMATCH appears when the
        // round trip does not give back the same bytes.
        out << QStringLiteral("  %1: %2 -> %3 bytes (%4%), compress %5 MiB/s, decompress %6 MiB/s%7\n")
                   .arg(QLatin1String(label))
                   .arg(content.size())
                   .arg(packed.size())
                   .arg(100.0 * double(packed.size()) / double(content.size()), 0, 'f', 1)
                   .arg(MBps(content.size(), c_ns), 0, 'f', 1)
                   .arg(MBps(content.size(), d_ns), 0, 'f', 1)
                   .arg(unpacked == content ? QString() : QStringLiteral(" MISMATCH"));
    }

    out << "JPEG quality 90\n";
    for (const QSize size : {QSize(1280, 800), QSize(2400, 1700), QSize(4000, 3000)}) {
        const QImage photo = Photo(size.width(), size.height());
        timer.start();
        const QByteArray jpeg = EncodeJpeg(photo);
        const qint64 e_ns = timer.nsecsElapsed();
        timer.start();
        const QImage back = DecodeJpeg(jpeg);
        const qint64 d_ns = timer.nsecsElapsed();
        // Megapixels of the picture: 2400 x 1700 gives 4.08, which prints as 4.1.
        const double mp = double(size.width()) * size.height() / 1e6;
        out << QStringLiteral("  %1 x %2 (%3 MP): %4 bytes, encode %5 MP/s, decode %6 MP/s%7\n")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(mp, 0, 'f', 1)
                   .arg(jpeg.size())
                   .arg(mp / (double(e_ns) / 1e9), 0, 'f', 1)
                   .arg(mp / (double(d_ns) / 1e9), 0, 'f', 1)
                   .arg(back.size() == size ? QString() : QStringLiteral(" DECODE FAILED"));
    }
    return 0;
}
