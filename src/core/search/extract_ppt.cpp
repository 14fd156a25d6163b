// The text of PowerPoint 97-2003 presentations: the text atoms of the records in the "PowerPoint Document"
// stream (slides, their shapes and notes), the masters' placeholder texts left out.
#include "core/search/text_extract.h"

#include "core/shell/errors.h"
#include "core/store/ole_object.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

constexpr quint16 kSlideListWithText = 0x0FF0;
constexpr quint16 kMainMaster = 0x03F8;
constexpr quint16 kNotes = 0x03F0;
constexpr quint16 kNotesAtom = 0x03F1;
constexpr quint16 kHandout = 0x0FC9;
constexpr quint16 kTextCharsAtom = 0x0FA0; // UTF-16LE
constexpr quint16 kTextBytesAtom = 0x0FA8; // the low bytes of UTF-16 code units
constexpr int kMaxDepth = 64;

struct Record
{
    quint16 version = 0;
    quint16 instance = 0;
    quint16 type = 0;
    qsizetype data = 0; // offset of the record's data
    qsizetype size = 0;
};

class PptText
{
public:
    explicit PptText(const QByteArray &stream) : s_(stream) {}

    QString Read()
    {
        Walk(0, s_.size(), 0);
        return out_;
    }

private:
    bool RecordAt(qsizetype at, qsizetype end, Record *r) const
    {
        if (at + 8 > end)
            return false;
        const auto *p = reinterpret_cast<const uchar *>(s_.constData() + at);
        const quint16 ver_inst = qFromLittleEndian<quint16>(p);
        r->version = ver_inst & 0x0F;
        r->instance = ver_inst >> 4;
        r->type = qFromLittleEndian<quint16>(p + 2);
        r->size = qFromLittleEndian<quint32>(p + 4);
        r->data = at + 8;
        return r->size <= end - r->data;
    }

    // A notes container without a slide is the notes master.
    bool IsNotesMaster(const Record &notes) const
    {
        Record child;
        if (!RecordAt(notes.data, notes.data + notes.size, &child) || child.type != kNotesAtom ||
            child.size < 4)
            return false;
        return qFromLittleEndian<quint32>(s_.constData() + child.data) == 0;
    }

    void Walk(qsizetype at, qsizetype end, int depth)
    {
        Record r;
        while (RecordAt(at, end, &r)) {
            at = r.data + r.size;
            if (r.version == 0x0F) {
                const bool master = r.type == kMainMaster || r.type == kHandout ||
                                    (r.type == kSlideListWithText && r.instance == 1) ||
                                    (r.type == kNotes && IsNotesMaster(r));
                if (!master && depth < kMaxDepth)
                    Walk(r.data, r.data + r.size, depth + 1);
            } else if (r.type == kTextCharsAtom) {
                QString text(r.size / 2, Qt::Uninitialized);
                const auto *p = reinterpret_cast<const uchar *>(s_.constData() + r.data);
                for (qsizetype i = 0; i < text.size(); ++i)
                    text[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
                Add(std::move(text));
            } else if (r.type == kTextBytesAtom) {
                Add(QString::fromLatin1(s_.constData() + r.data, r.size));
            }
        }
    }

    void Add(QString text)
    {
        // Paragraphs end with a carriage return, line breaks are vertical tabs.
        for (QChar &c : text)
            if (c == u'\r' || c == u'\v')
                c = u'\n';
        text.remove(QChar(0));
        // A field's placeholder (the slide number, the date) is a lone "*".
        if (text.trimmed() == u"*"_s || text.trimmed().isEmpty())
            return;
        out_ += text;
        if (!out_.endsWith(u'\n'))
            out_ += u'\n';
    }

    const QByteArray &s_;
    QString out_;
};

} // namespace

xExtractResult ExtractPptText(const QByteArray &compound)
{
    QByteArray stream;
    try {
        stream = ReadCompoundStream(compound, "PowerPoint Document");
    } catch (const xError &e) {
        return xExtractResult::Failure(e.message());
    }
    if (stream.isEmpty())
        return xExtractResult::Failure(u"The presentation has no \"PowerPoint Document\" stream"_s);
    return xExtractResult::Text(PptText(stream).Read());
}
