// The text of RTF documents, read by a small tokenizer of our own: groups, control words and symbols,
// Unicode characters with their fallbacks, bytes in the code page of the document or of the font, and the
// destinations that hold no text left out.
#include "core/search/text_extract.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Groups nested deeper than this are not followed (their text is skipped).
constexpr size_t kMaxDepth = 1000;

// The Windows code page of a font's \fcharsetN; 0 for none (the document's code page applies).
int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

QByteArray CodecName(int code_page)
{
    switch (code_page) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 437:
    case 850:
    case 866:
        return "IBM" + QByteArray::number(code_page);
    default:
        return "windows-" + QByteArray::number(code_page);
    }
}

// Where the text of a group goes.
enum class Sink
{
    Body,  // the document's text
    Aside, // headers, footers, notes and comments: after the body
    None,  // not text
};

struct GroupState
{
    Sink sink = Sink::Body;
    int uc = 1;              // fallback characters after \uN
    int font = -1;           // \fN
    bool hidden = false;     // \v
    bool font_table = false; // inside \fonttbl: names are read for their \fcharsetN only
};

class RtfReader
{
public:
    explicit RtfReader(const QByteArray &rtf) : src_(rtf) {}

    QString Read()
    {
        GroupState state;
        while (pos_ < src_.size()) {
            const char c = src_.at(pos_);
            if (c == '{') {
                ++pos_;
                Flush();
                skip_ = 0;
                // Beyond the depth followed, nothing counts until the group that went past it ends.
                if (stack_.size() >= kMaxDepth || too_deep_ > 0) {
                    if (too_deep_++ == 0)
                        deep_state_ = state;
                    state.sink = Sink::None;
                    continue;
                }
                stack_.push_back(state);
                // "{\*\dest ...}": a destination this reader does not know holds no text.
                if (Peek("\\*")) {
                    pos_ += 2;
                    const QByteArray word = PeekWord();
                    if (word != "ud" && word != "shpinst" && word != "shptxt" && !IsAsideDestination(word))
                        state.sink = Sink::None;
                }
            } else if (c == '}') {
                ++pos_;
                Flush();
                skip_ = 0;
                if (too_deep_ > 0) {
                    if (--too_deep_ == 0)
                        state = deep_state_;
                    continue;
                }
                if (stack_.empty())
                    break;
                state = stack_.back();
                stack_.pop_back();
                // The document ends with its outermost group.
                if (stack_.empty())
                    break;
            } else if (c == '\\') {
                ++pos_;
                ControlWord(state);
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                ++pos_;
                if (skip_ > 0) {
                    --skip_;
                    continue;
                }
                if (c == '\t')
                    Char(state, u'\t');
                else
                    Byte(state, uchar(c));
            }
        }
        Flush();
        QString text = body_;
        if (!aside_.isEmpty()) {
            if (!text.isEmpty() && !text.endsWith(u'\n'))
                text += u'\n';
            text += aside_;
        }
        text.remove(QChar(0));
        return text;
    }

private:
    bool Peek(const char *s) const { return src_.mid(pos_, qsizetype(qstrlen(s))) == s; }

    // The control word at pos_ (after a backslash), without consuming it.
    QByteArray PeekWord() const
    {
        if (pos_ >= src_.size() || src_.at(pos_) != '\\')
            return {};
        qsizetype end = pos_ + 1;
        while (end < src_.size() && IsLetter(src_.at(end)))
            ++end;
        return src_.mid(pos_ + 1, end - pos_ - 1);
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void ControlWord(GroupState &state)
    {
        if (pos_ >= src_.size())
            return;
        const char c = src_.at(pos_);
        if (!IsLetter(c)) {
            ++pos_;
            ControlSymbol(state, c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < src_.size() && IsLetter(src_.at(pos_)) && pos_ - start < 32)
            ++pos_;
        const QByteArray word = src_.mid(start, pos_ - start);
        bool has_param = false;
        qint64 param = 0;
        bool negative = false;
        if (pos_ < src_.size() && src_.at(pos_) == '-' && pos_ + 1 < src_.size() &&
            IsDigit(src_.at(pos_ + 1))) {
            negative = true;
            ++pos_;
        }
        const qsizetype digits = pos_;
        while (pos_ < src_.size() && IsDigit(src_.at(pos_)) && pos_ - digits < 10) {
            param = param * 10 + (src_.at(pos_) - '0');
            ++pos_;
        }
        has_param = pos_ > digits;
        if (negative)
            param = -param;
        // A space ends the control word and is part of it.
        if (pos_ < src_.size() && src_.at(pos_) == ' ')
            ++pos_;
        Word(state, word, has_param, int(std::clamp<qint64>(param, INT_MIN, INT_MAX)));
    }

    void ControlSymbol(GroupState &state, char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (!SkipFallback())
                Char(state, QChar::fromLatin1(c));
            return;
        case '~':
            if (!SkipFallback())
                Char(state, QChar(0x00A0));
            return;
        case '_':
            if (!SkipFallback())
                Char(state, u'-');
            return;
        case '-': // an optional hyphen
            SkipFallback();
            return;
        case '\'': {
            const int hi = pos_ < src_.size() ? HexValue(src_.at(pos_)) : -1;
            const int lo = pos_ + 1 < src_.size() ? HexValue(src_.at(pos_ + 1)) : -1;
            if (hi >= 0 && lo >= 0)
                pos_ += 2;
            if (SkipFallback() || hi < 0 || lo < 0)
                return;
            Byte(state, uchar(hi * 16 + lo));
            return;
        }
        case '*':
            return;
        case '\r':
        case '\n': // a backslash before a line end is a paragraph
            if (!SkipFallback())
                Char(state, u'\n');
            return;
        default:
            SkipFallback();
            return;
        }
    }

    static int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Whether a fallback character of the last \uN is still to be skipped (and skips it).
    bool SkipFallback()
    {
        if (skip_ <= 0)
            return false;
        --skip_;
        return true;
    }

    void Word(GroupState &state, const QByteArray &w, bool has_param, int param)
    {
        // Binary data: its bytes are skipped whatever they hold.
        if (w == "bin") {
            Flush();
            pos_ = std::min<qsizetype>(src_.size(), pos_ + std::max(0, param));
            return;
        }
        if (w == "u") {
            if (SkipFallback())
                return;
            Flush();
            Char(state, QChar(char16_t(param < 0 ? param + 65536 : param)));
            skip_ = state.uc;
            return;
        }
        // Every other control word counts as one fallback character.
        if (SkipFallback())
            return;
        if (w == "uc") {
            state.uc = std::max(0, param);
        } else if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "cell" ||
                   w == "nestcell") {
            Char(state, u'\n');
        } else if (w == "tab") {
            Char(state, u'\t');
        } else if (w == "emdash") {
            Char(state, QChar(0x2014));
        } else if (w == "endash") {
            Char(state, QChar(0x2013));
        } else if (w == "lquote") {
            Char(state, QChar(0x2018));
        } else if (w == "rquote") {
            Char(state, QChar(0x2019));
        } else if (w == "ldblquote") {
            Char(state, QChar(0x201C));
        } else if (w == "rdblquote") {
            Char(state, QChar(0x201D));
        } else if (w == "bullet") {
            Char(state, QChar(0x2022));
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            Char(state, u' ');
        } else if (w == "ansicpg") {
            Flush();
            doc_code_page_ = param;
        } else if (w == "ansi") {
            doc_code_page_ = 1252;
        } else if (w == "mac") {
            doc_code_page_ = 10000;
        } else if (w == "pc") {
            doc_code_page_ = 437;
        } else if (w == "pca") {
            doc_code_page_ = 850;
        } else if (w == "f") {
            Flush();
            state.font = param;
        } else if (w == "deff") {
            default_font_ = param;
        } else if (w == "fcharset") {
            if (state.font_table && state.font >= 0)
                if (const int cp = CodePageOfCharset(param); cp > 0 && !font_cpg_.contains(state.font))
                    font_charset_cp_[state.font] = cp;
        } else if (w == "cpg") {
            if (state.font_table && state.font >= 0)
                font_cpg_[state.font] = param;
        } else if (w == "v") {
            Flush();
            state.hidden = !has_param || param != 0;
        } else if (w == "plain") {
            Flush();
            state.hidden = false;
            state.font = -1;
        } else if (w == "fonttbl") {
            state.font_table = true;
            state.sink = Sink::None;
        } else if (w == "upr") {
            // Its first part is the ANSI copy of the text that its \ud group holds in Unicode.
            state.sink = Sink::None;
        } else if (w == "ud") {
            // The Unicode copy of the \upr group's text goes where the group's text would have gone.
            state.sink = stack_.size() >= 2 ? stack_.at(stack_.size() - 2).sink : Sink::Body;
        } else if (IsAsideDestination(w)) {
            if (state.sink != Sink::None)
                state.sink = Sink::Aside;
            // A note, header or comment starts a line of its own.
            Char(state, u'\n');
        } else if (IsSkippedDestination(w)) {
            state.sink = Sink::None;
        }
    }

    static bool IsAsideDestination(const QByteArray &w)
    {
        static const QSet<QByteArray> words{"header",  "headerl", "headerr", "headerf",  "footer",
                                            "footerl", "footerr", "footerf", "footnote", "annotation"};
        return words.contains(w);
    }

    static bool IsSkippedDestination(const QByteArray &w)
    {
        // Tables, pictures, objects' data, document information and numbering definitions; the text
        // of fields is their result (\fldrslt), their instructions are \*\fldinst.
        static const QSet<QByteArray> words{"fonttbl",
                                            "colortbl",
                                            "stylesheet",
                                            "info",
                                            "pict",
                                            "object",
                                            "objdata",
                                            "listtable",
                                            "listoverridetable",
                                            "revtbl",
                                            "rsidtbl",
                                            "generator",
                                            "xmlnstbl",
                                            "filetbl",
                                            "themedata",
                                            "colorschememapping",
                                            "latentstyles",
                                            "datastore",
                                            "pn",
                                            "fldinst",
                                            "template",
                                            "author",
                                            "operator",
                                            "title",
                                            "subject",
                                            "keywords",
                                            "comment",
                                            "doccomm",
                                            "nonshppict",
                                            "shprslt",
                                            "sp",
                                            "sn",
                                            "sv",
                                            "atnid",
                                            "atnauthor",
                                            "atndate",
                                            "atnref",
                                            "bkmkstart",
                                            "bkmkend",
                                            "mmathPr",
                                            "pgdsctbl",
                                            "txfieldtext",
                                            "docvar",
                                            "falt"};
        return words.contains(w);
    }

    // The code page of text in the group's font (else the default font, \deffN): the font's \cpgN, else
    // its \fcharsetN, else the document's \ansicpgN.
    int CodePage(const GroupState &state) const
    {
        if (const int font = state.font >= 0 ? state.font : default_font_; font >= 0) {
            if (const auto it = font_cpg_.constFind(font); it != font_cpg_.cend() && it.value() > 0)
                return it.value();
            if (const auto it = font_charset_cp_.constFind(font); it != font_charset_cp_.cend())
                return it.value();
        }
        return doc_code_page_;
    }

    void Byte(const GroupState &state, uchar b)
    {
        if (Dropped(state))
            return;
        const int cp = CodePage(state);
        if (cp != pending_cp_ || state.sink != pending_sink_)
            Flush();
        pending_cp_ = cp;
        pending_sink_ = state.sink;
        pending_ += char(b);
    }

    void Char(const GroupState &state, QChar c)
    {
        if (Dropped(state))
            return;
        Flush();
        Out(state.sink) += c;
    }

    bool Dropped(const GroupState &state) const { return state.sink == Sink::None || state.hidden; }

    QString &Out(Sink sink) { return sink == Sink::Aside ? aside_ : body_; }

    // Bytes waiting for their code page's decoder (a double-byte character may span two \'hh).
    void Flush()
    {
        if (pending_.isEmpty())
            return;
        QStringDecoder &decoder = Decoder(pending_cp_);
        Out(pending_sink_) += decoder.isValid() ? decoder(pending_) : QString::fromLatin1(pending_);
        pending_.clear();
    }

    QStringDecoder &Decoder(int code_page)
    {
        auto it = decoders_.find(code_page);
        if (it == decoders_.end()) {
            auto decoder = std::make_unique<QStringDecoder>(CodecName(code_page).constData());
            if (!decoder->isValid())
                decoder = std::make_unique<QStringDecoder>("windows-1252");
            it = decoders_.emplace(code_page, std::move(decoder)).first;
        }
        return *it->second;
    }

    const QByteArray &src_;
    qsizetype pos_ = 0;
    std::vector<GroupState> stack_;
    int skip_ = 0; // fallback characters of the last \uN still to skip
    int doc_code_page_ = 1252;
    QHash<int, int> font_charset_cp_;
    QHash<int, int> font_cpg_;
    int default_font_ = -1; // \deffN
    int too_deep_ = 0;      // groups open beyond kMaxDepth
    GroupState deep_state_; // the state when the first of them opened
    QByteArray pending_;
    int pending_cp_ = 1252;
    Sink pending_sink_ = Sink::Body;
    std::map<int, std::unique_ptr<QStringDecoder>> decoders_;
    QString body_;
    QString aside_;
};

} // namespace

xExtractResult ExtractRtfText(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return xExtractResult::Failure(u"The document is not in the Rich Text Format"_s);
    return xExtractResult::Text(RtfReader(rtf).Read());
}
