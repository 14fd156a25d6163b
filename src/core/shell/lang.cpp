// Numbered interface texts and lookups in the language file "pvx_rus.lng".
// The file is read once per path and kept as lines; a missing, unreadable or broken file means built-in
// texts.
#include "core/shell/lang.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QLatin1String kLangFileName("pvx_rus.lng");

struct DefaultText
{
    int number;
    const char *text;
};

// The built-in English texts; each is also its own key in the [STRINGS] section.
constexpr DefaultText kDefaultTexts[] = {
    {1001, "To create a new document, plese select a folder first."},
    {1002, "Warning"},
    {1003, "New folder"},
    {1004, "Do you want to delete folder '%s'"},
    {1005, "Confirmation"},
    {1006, "Do you want to delete document '%s'"},
    {1007, "Document '%s' has references from another folder(s)\nDo you want to delete him?"},
    {1008, "Unknown"},
    {1009, "Loading Document..."},
    {1010, "Document '%s' has references from another folder"},
    {1011, "You can not create document outside some foder"},
    {1012, "Importing Document..."},
    {1013, "Clipboard does not contain correct ActiveX document or image"},
    {1014, "New Document"},
    {1015, "Do you want to update '%s'?"},
    {1016, "Document has changed"},
    {1017, "Search results"},
    {1018, "Folder"},
    {1019, "Delete"},
    {1020, "Views"},
    {1021, "Edit"},
    {1022, "Document"},
    {1023, "Search"},
    {1024, "Copy"},
    {1025, "Paste"},
    {1026, "Import"},
    {1027, "Export"},
    {1028, "Print"},
    {1031, "already exist"},
    {1032, "Restoring database from the backup will overwrite currently opened database. Proceed?"},
    {1033, "Select a backup location:"},
    {1034, "Select a database location:"},
    {1038, "Please select the folder for search"},
    {1039, "Search results"},
    {1040, "No documents found on your query"},
    {1041, "Scan"},
    {1042, "Step 2: Create New Database"},
    {1043, "Step 2: Open Existing Database"},
    {1044, "Finish"},
    {1045, "Next"},
    {1046, "Default database placed in the Folioquell installation folder and stored in the DBase format."},
    {1047,
     "Create a new empty document database on a local or mapped network drive. Database stored in the DBase "
     "files."},
    {1048, "Open existing PVX database stored on a local or mapped network drive."},
    {1049, "Create a new empty document database using ADO Datasource"},
    {1050, "Open existing document database using ADO Datasource"},
    {1051, "Step 1: Select Database Type"},
    {1052, "Do you want to stop the import process?"},
    {1053, "Document Import"},
    {1054, "Step 1: Select Document Types"},
    {1055, "Step 2: Select Source Folders"},
    {1056, "Step 3: View Found Documents"},
    {1057, "%u document(s) found"},
    {1058, "Step 4: Select Documents Location"},
    {1059, "This Folder already included"},
    {1060, "Image"},
    {1061, "PDF Document"},
    {1062, "Import Error"},
};

// Windows-1251 (Cyrillic) bytes 0x80..0xFF; 0x98 is unassigned and maps to the replacement character.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// A line ends at CR, LF or CR LF.
QList<QByteArray> SplitByteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(bytes.mid(start));
    return lines;
}

// Bytes no text holds: control characters other than the tab (the line ends are gone already).
bool HoldsControlBytes(const QByteArray &line)
{
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7f)
            return true;
    }
    return false;
}

QString DecodeCp1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b < 0x80 ? QChar(char16_t(b)) : QChar(kCp1251High[b - 0x80]));
    }
    return text;
}

// The file's lines as text, or why it is not a language file. Language files come from the original's
// Windows code page; files saved here are usually UTF-8. A file that is neither, that holds a NUL or other
// control bytes, or that has a line without "=" inside a section is broken: its texts would be garbage.
QStringList DecodeLanguageFile(const QByteArray &bytes, QString *problem, int *problem_line)
{
    const QList<QByteArray> raw = SplitByteLines(bytes);
    QStringDecoder whole(QStringDecoder::Utf8);
    const QString all = whole.decode(bytes); // decoding happens when the result is taken
    const bool utf8 = !whole.hasError();
    QStringList lines;
    lines.reserve(raw.size());
    bool in_section = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QByteArray &line = raw.at(i);
        const auto fail = [&](const QString &why) {
            *problem = why;
            *problem_line = int(i + 1);
            return QStringList();
        };
        if (line.contains('\0'))
            return fail(QCoreApplication::translate("lang", "it holds a NUL byte"));
        if (HoldsControlBytes(line))
            return fail(QCoreApplication::translate("lang", "it holds control characters"));
        QString text;
        if (utf8) {
            QStringDecoder one(QStringDecoder::Utf8);
            text = one.decode(line);
        } else {
            // 0x98 is the one byte Windows-1251 leaves unassigned.
            if (line.contains('\x98'))
                return fail(QCoreApplication::translate("lang", "it is neither UTF-8 nor Windows-1251 text"));
            text = DecodeCp1251(line);
        }
        if (i == 0 && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        if (text.startsWith(u'['))
            in_section = true;
        else if (in_section && !text.trimmed().isEmpty() && !text.contains(u'='))
            return fail(
                QCoreApplication::translate("lang", "the line has no \"=\" between a name and its text"));
        lines.append(text);
    }
    return lines;
}

struct LangCache
{
    QMutex mutex;
    QString lang_path;
    bool loaded = false;                      // lines below belong to lang_path
    QStringList lines;                        // empty when the file is missing, unreadable or broken
    QString problem;                          // why the file is broken; empty when it is not
    QHash<QString, qsizetype> section_starts; // header line -> index of the first line after it
};

LangCache &Cache()
{
    static LangCache cache;
    return cache;
}

void LoadLocked(LangCache &c)
{
    if (c.loaded)
        return;
    c.loaded = true;
    c.lines.clear();
    c.problem.clear();
    c.section_starts.clear();
    if (c.lang_path.isEmpty())
        return;
    QFile f(c.lang_path);
    if (!f.open(QIODevice::ReadOnly))
        return; // no file, or unreadable: the built-in texts stay
    QString why;
    int line = 0;
    c.lines = DecodeLanguageFile(f.readAll(), &why, &line);
    if (!why.isEmpty()) {
        // Refused whole: the built-in texts stay.
        c.problem = QCoreApplication::translate(
                        "lang", "The language file %1 cannot be used: at line %2 %3. The program "
                                "shows its built-in texts.")
                        .arg(QDir::toNativeSeparators(c.lang_path))
                        .arg(line)
                        .arg(why);
        c.lines.clear();
    }
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        const QString &line = c.lines.at(i);
        if (line.startsWith(u'[') && line.endsWith(u']') && !c.section_starts.contains(line))
            c.section_starts.insert(line, i + 1); // the first header of a name is the one found
    }
}

} // namespace

QString LangPath()
{
    LangCache &c = Cache();
    QMutexLocker lock(&c.mutex);
    return c.lang_path;
}

void SetLangPath(const QString &path)
{
    LangCache &c = Cache();
    QMutexLocker lock(&c.mutex);
    c.lang_path = path;
    c.loaded = false;
}

QString FindLanguageFile()
{
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + kLangFileName;
    if (QFileInfo::exists(beside))
        return beside;
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::GenericDataLocation}) {
        const QString found = QStandardPaths::locate(location, kLangFileName);
        if (!found.isEmpty())
            return found;
    }
    return beside;
}

QString ReadLangValue(const QString &section, const QString &key, const QString &def)
{
    LangCache &c = Cache();
    QMutexLocker lock(&c.mutex);
    if (c.lang_path.isEmpty())
        return def;
    LoadLocked(c);
    const auto start = c.section_starts.constFind(u'[' + section + u']');
    if (start == c.section_starts.constEnd())
        return def;
    for (qsizetype i = *start; i < c.lines.size(); ++i) {
        const QString &line = c.lines.at(i);
        // The first line beginning with the key wins; the character right after the key is the separator.
        if (line.startsWith(key, Qt::CaseSensitive))
            return line.mid(key.size() + 1);
        if (line.startsWith(u'['))
            return def;
    }
    return def;
}

QString LangString(int number)
{
    for (const DefaultText &t : kDefaultTexts) {
        if (t.number != number)
            continue;
        const QString english = QString::fromLatin1(t.text);
        QString text = ReadLangValue(QStringLiteral("STRINGS"), english, english);
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        return text;
    }
    return {};
}

QString LanguageFileProblem()
{
    LangCache &c = Cache();
    QMutexLocker lock(&c.mutex);
    LoadLocked(c);
    return c.problem;
}

void ResetLanguageCache()
{
    LangCache &c = Cache();
    QMutexLocker lock(&c.mutex);
    c.loaded = false;
    c.lines.clear();
    c.problem.clear();
    c.section_starts.clear();
}
