// One scanned page put together from the frames a scanner sends (grey, interleaved colour, or one frame
// per colour), at 1, 8 or 16 bits per sample, line by line as the bytes arrive, so it can be shown early.
#pragma once

#include <QByteArray>
#include <QImage>

// A frame as the scanner describes it before sending it (SANE's frame parameters).
struct xFrameFormat
{
    enum Kind
    {
        Gray,
        Rgb,
        Red,
        Green,
        Blue
    };
    Kind kind = Gray;
    bool last_frame = true;
    int bytes_per_line = 0;
    int pixels_per_line = 0;
    int lines = -1; // -1: not known before the end (hand scanners)
    int depth = 8;  // bits per sample: 1, 8 or 16
};

class xPageAssembler
{
public:
    // Starts a frame; the first frame sets the page's size and kind. Throws xError for a format this
    // program cannot read (a depth other than 1, 8, 16, an empty line).
    void BeginFrame(const xFrameFormat &format);
    // Takes the next bytes of the current frame, whatever their length.
    void Add(const char *data, qsizetype size);
    // The page so far: lines not yet read are white. Grey pages are 8-bit grey, colour pages 32-bit RGB.
    const QImage &Image() const { return image_; }
    // Lines of the current frame read, and of all (-1 when unknown).
    int LinesDone() const { return line_; }
    int LinesTotal() const { return format_.lines; }
    // Frames of one colour each make one page after all three are read.
    bool PageComplete() const { return format_.last_frame && frame_done_; }
    // Marks the current frame read to its end; a page of unknown height is cut to the lines read.
    void EndFrame();
    // The finished page.
    QImage TakeImage();

private:
    void StoreLine(const uchar *bytes);
    void Grow(int rows);

    xFrameFormat format_;
    QImage image_;
    QByteArray pending_; // bytes of a line not yet complete
    int line_ = 0;
    bool frame_done_ = false;
};
