// A scanned page assembled line by line from the scanner's frames; samples of 1, 8 and 16 bits, grey,
// interleaved colour and one frame per colour, and pages whose height is only known at the end.
#include "core/scan/page_assembler.h"

#include "core/shell/errors.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Rows added at a time to a page whose height the scanner does not know in advance.
constexpr int kGrowRows = 512;

// Sample i of a line, scaled to 0..255. One-bit grey samples are 1 for black (the scanner standard's
// exception); one-bit colour samples are 1 for full intensity.
int Sample(const uchar *line, int i, int depth, bool gray)
{
    switch (depth) {
    case 1: {
        // Bits are packed most significant first, so sample 10 is bit 5 of byte 1.
        const int bit = (line[i / 8] >> (7 - i % 8)) & 1;
        return gray ? (bit ? 0 : 255) : (bit ? 255 : 0);
    }
    case 16: {
        quint16 v;
        std::memcpy(&v, line + 2 * i, 2); // the machine's own byte order
        // Only the high byte is kept, so 0xABCD becomes 0xAB.
        return v >> 8;
    }
    default:
        return line[i];
    }
}

} // namespace

void xPageAssembler::BeginFrame(const xFrameFormat &format)
{
    if (format.depth != 1 && format.depth != 8 && format.depth != 16)
        throw xError(
            u"The scanner sends %1 bits per sample, which this program cannot read"_s.arg(format.depth));
    if (format.pixels_per_line <= 0 || format.bytes_per_line <= 0)
        throw xError(u"The scanner sends lines without pixels"_s);
    const int samples = format.kind == xFrameFormat::Rgb ? 3 : 1;
    // The check is done in 64 bits. 100 RGB pixels at 8 bits need 2400 bits, so 300 bytes per line
    // pass and 299 fail.
    if (qint64(format.pixels_per_line) * samples * format.depth > qint64(format.bytes_per_line) * 8)
        throw xError(u"The scanner's lines are shorter than their pixels"_s);
    // The image is null before a page's first frame and after TakeImage. Later frames of the same
    // page, such as green and blue after red, keep the image and reset only the per-frame state.
    const bool first = image_.isNull();
    format_ = format;
    pending_.clear();
    line_ = 0;
    frame_done_ = false;
    if (!first)
        return;
    const bool colour = format.kind != xFrameFormat::Gray;
    // A page of unknown height starts at 512 rows and grows in StoreLine.
    const int rows = format.lines > 0 ? format.lines : kGrowRows;
    image_ = QImage(format.pixels_per_line, rows, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    if (image_.isNull())
        throw xError(u"The scanned page is too large to be held in memory"_s);
    // Unread lines show this white. For one-colour frames, it is also the 255 the other two
    // channels hold until their own frames arrive.
    image_.fill(Qt::white);
}

void xPageAssembler::Grow(int rows)
{
    QImage bigger(image_.width(), rows, image_.format());
    if (bigger.isNull())
        throw xError(u"The scanned page is too large to be held in memory"_s);
    bigger.fill(Qt::white);
    for (int y = 0; y < image_.height(); ++y)
        std::memcpy(bigger.scanLine(y), image_.constScanLine(y), size_t(image_.bytesPerLine()));
    image_ = std::move(bigger);
}

void xPageAssembler::StoreLine(const uchar *bytes)
{
    if (format_.lines > 0 && line_ >= format_.lines)
        return; // a scanner sending more than it announced: the rest is dropped
    if (line_ >= image_.height())
        Grow(image_.height() + kGrowRows);
    // A later frame wider than the first is cut to the page's width.
    const int w = std::min(format_.pixels_per_line, image_.width());
    const int d = format_.depth;
    if (image_.format() == QImage::Format_Grayscale8) {
        uchar *row = image_.scanLine(line_);
        for (int x = 0; x < w; ++x)
            row[x] = uchar(Sample(bytes, x, d, true));
    } else {
        auto *row = reinterpret_cast<QRgb *>(image_.scanLine(line_));
        switch (format_.kind) {
        // A grey frame on a colour page is written with all three channels equal.
        case xFrameFormat::Gray:
            for (int x = 0; x < w; ++x) {
                const int v = Sample(bytes, x, d, true);
                row[x] = qRgb(v, v, v);
            }
            break;
        case xFrameFormat::Rgb:
            for (int x = 0; x < w; ++x)
                row[x] = qRgb(Sample(bytes, 3 * x, d, false), Sample(bytes, 3 * x + 1, d, false),
                              Sample(bytes, 3 * x + 2, d, false));
            break;
        case xFrameFormat::Red:
            for (int x = 0; x < w; ++x)
                row[x] = qRgb(Sample(bytes, x, d, false), qGreen(row[x]), qBlue(row[x]));
            break;
        case xFrameFormat::Green:
            for (int x = 0; x < w; ++x)
                row[x] = qRgb(qRed(row[x]), Sample(bytes, x, d, false), qBlue(row[x]));
            break;
        case xFrameFormat::Blue:
            for (int x = 0; x < w; ++x)
                row[x] = qRgb(qRed(row[x]), qGreen(row[x]), Sample(bytes, x, d, false));
            break;
        }
    }
    ++line_;
}

void xPageAssembler::Add(const char *data, qsizetype size)
{
    const int bpl = format_.bytes_per_line;
    qsizetype pos = 0;
    if (!pending_.isEmpty()) {
        // A line left from the last call is completed first. With 300 bytes per line, chunks of
        // 250 and 400 store one line from 250 + 50 bytes and one whole line, then keep 50 bytes
        // pending.
        const qsizetype take = std::min<qsizetype>(bpl - pending_.size(), size);
        pending_.append(data, take);
        pos = take;
        if (pending_.size() < bpl)
            return;
        StoreLine(reinterpret_cast<const uchar *>(pending_.constData()));
        pending_.clear();
    }
    while (size - pos >= bpl) {
        StoreLine(reinterpret_cast<const uchar *>(data + pos));
        pos += bpl;
    }
    if (pos < size)
        pending_.append(data + pos, size - pos);
}

void xPageAssembler::EndFrame()
{
    // A partial line at the frame's end is dropped. Cropping applies only to the last frame of an
    // unknown-height page, and only when some rows were read.
    frame_done_ = true;
    pending_.clear();
    if (format_.last_frame && format_.lines <= 0 && line_ > 0 && line_ < image_.height())
        image_ = image_.copy(0, 0, image_.width(), line_);
}

QImage xPageAssembler::TakeImage()
{
    QImage out = std::move(image_);
    // image_ is left null so that the next BeginFrame starts a new page.
    image_ = QImage();
    return out;
}
