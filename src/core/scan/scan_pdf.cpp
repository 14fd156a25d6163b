// Scanned pages as one PDF file, written here object by object: a page per image, the image's own JPEG
// (DCTDecode) or its bits (FlateDecode) as the page's only content, and the cross-reference table.
#include "core/scan/scan_pdf.h"

#include "core/shell/errors.h"
#include "core/store/image_codec.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

// Builds the whole file in one buffer. Object numbers are handed out by Reserve and the objects
// may be written in any order. Each write records its byte offset for the cross-reference table
// that Finish appends, so every reserved number needs its object written before Finish.
class PdfBuilder
{
public:
    PdfBuilder() { out_ = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"; }

    // Reserves an object number for an object written later.
    int Reserve()
    {
        // Object 0 is the free head of the table, so numbers start at 1 and number n keeps its
        // offset in offsets_[n - 1]; the first Reserve returns 1.
        offsets_.append(-1);
        return int(offsets_.size());
    }
    void Object(int number, const QByteArray &body)
    {
        // The offset is where "N 0 obj" begins in out_, which is the byte the table entry must
        // point to.
        offsets_[number - 1] = out_.size();
        out_ += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    void Stream(int number, const QByteArray &dict, const QByteArray &data)
    {
        offsets_[number - 1] = out_.size();
        // /Length is the data's byte count, exactly what lies between "stream\n" and
        // "\nendstream".
        out_ += QByteArray::number(number) + " 0 obj\n<< " + dict + " /Length " +
                QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    }
    QByteArray Finish(int root)
    {
        // startxref has to give the offset of the "xref" keyword itself, so the size is taken
        // before the table is appended.
        const qsizetype xref = out_.size();
        // The count covers the free entry 0 plus every reserved object; five objects give "0 6".
        out_ += "xref\n0 " + QByteArray::number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype off : offsets_)
            out_ += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
        out_ += "trailer\n<< /Size " + QByteArray::number(offsets_.size() + 1) + " /Root " +
                QByteArray::number(root) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out_;
    }

private:
    QByteArray out_;
    QList<qsizetype> offsets_;
};

// Page sizes in points with two fixed decimals, so no exponent form appears; 595.2756 becomes
// "595.28".
QByteArray Points(double v)
{
    return QByteArray::number(v, 'f', 2);
}

// The image's stream dictionary and data: one bit per pixel (1 = white) for line art, else its JPEG.
std::pair<QByteArray, QByteArray> ImageStream(const QImage &image)
{
    const QByteArray size =
        "/Width " + QByteArray::number(image.width()) + " /Height " + QByteArray::number(image.height());
    if (image.depth() == 1) {
        const QImage mono = image.convertToFormat(QImage::Format_Mono);
        // Format_Mono's colour table decides which index is black. When index 0 is the darker one,
        // the bits already match DeviceGray (0 black, 1 white); otherwise every byte is inverted.
        const bool zero_is_black = qGray(mono.color(0)) < qGray(mono.color(1));
        // PDF rows of 1-bit images end on a whole byte, while QImage pads its scan lines further,
        // so only row_bytes of each line are copied; a 10-pixel row takes 2 bytes.
        const int row_bytes = (mono.width() + 7) / 8;
        QByteArray bits;
        bits.reserve(qsizetype(row_bytes) * mono.height());
        for (int y = 0; y < mono.height(); ++y) {
            const char *line = reinterpret_cast<const char *>(mono.constScanLine(y));
            for (int i = 0; i < row_bytes; ++i)
                bits.append(zero_is_black ? line[i] : char(~line[i]));
        }
        // qCompress puts the length before a zlib stream; the stream is what FlateDecode reads.
        const QByteArray zlib = qCompress(bits, 9).mid(4);
        return {"/Type /XObject /Subtype /Image " + size +
                    " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
                zlib};
    }
    // Any other depth goes through EncodeJpeg, and the JPEG bytes are the stream as they are.
    return {"/Type /XObject /Subtype /Image " + size +
                " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
            EncodeJpeg(image)};
}

} // namespace

// The catalog and page tree numbers are reserved first so each page can name its parent. The tree
// and catalog are written last, once every page number is known.
QByteArray PdfFromScannedPages(const QList<xScannedPage> &pages)
{
    if (pages.isEmpty())
        throw xError(u"There are no scanned pages to put into a PDF document"_s);
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int tree = pdf.Reserve();
    QByteArray kids;
    for (const xScannedPage &p : pages) {
        if (p.image.isNull())
            throw xError(u"A scanned page has no picture"_s);
        // A missing or non-positive dpi falls back to 150, so the page size stays finite.
        const double dpi = p.dpi > 0 ? p.dpi : 150;
        // Points are 1/72 inch: 1240 pixels at 150 dpi give 1240 * 72 / 150 = 595.2 pt.
        const double w = p.image.width() * 72.0 / dpi, h = p.image.height() * 72.0 / dpi;
        const int page = pdf.Reserve(), content = pdf.Reserve(), image = pdf.Reserve();
        const auto [dict, data] = ImageStream(p.image);
        pdf.Stream(image, dict, data);
        // The image is drawn on a unit square, so cm scales it to the full page; q and Q keep that
        // transform to this drawing. Each page has its own resources, so every image can be /Im0.
        pdf.Stream(content, QByteArray(), "q " + Points(w) + " 0 0 " + Points(h) + " 0 0 cm /Im0 Do Q");
        pdf.Object(page, "<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /MediaBox [0 0 " +
                             Points(w) + ' ' + Points(h) + "] /Resources << /XObject << /Im0 " +
                             QByteArray::number(image) + " 0 R >> >> /Contents " +
                             QByteArray::number(content) + " 0 R >>");
        // kids collects "N 0 R " references; the trailing space is trimmed when the tree is
        // written.
        kids += QByteArray::number(page) + " 0 R ";
    }
    pdf.Object(tree, "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " +
                         QByteArray::number(pages.size()) + " >>");
    pdf.Object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    return pdf.Finish(catalog);
}
