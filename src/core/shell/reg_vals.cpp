// Settings store reg_vals: the fixed list of typed values and their INI file.
// Loaded once when the main window is created; a value the user changes is saved at once, everything at exit.
#include "core/shell/reg_vals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using Type = xRegValues::Type;

struct Declaration
{
    const char *name;
    Type type;
    const char *def;
};

// The window's layout and selection, recorded when it closes: saved at exit, never one by one.
constexpr const char *kAtExit[] = {"Maximized", "left_panel_s", "left_top_s", "right_top_s", "sel_folder",
                                   "sel_doc",   "win_left",     "win_top",    "win_right",   "win_bot"};

// Names, types and defaults in the order in which values are loaded and saved.
constexpr Declaration kDeclarations[] = {
    {"Maximized", Type::Integer, "0"},
    {"ViewStyle", Type::Integer, "0"},
    {"ButtonCaps", Type::Integer, "1"},
    {"left_panel_s", Type::Integer, "0"},
    {"left_top_s", Type::Integer, "0"},
    {"right_top_s", Type::Integer, "0"},
    {"sel_folder", Type::Integer, "4"},
    {"sel_doc", Type::Integer, "4"},
    {"db_path", Type::String, ""},
    {"db_type", Type::Integer, "1"},
    {"ado_conn_str", Type::String, ""},
    {"use_conn_str", Type::Integer, ""},
    {"backup_path", Type::String, ""},
    {"use_compression", Type::Boolean, "FALSE"},
    {"show_preview", Type::Boolean, "TRUE"},
    {"img_sys_editor", Type::Boolean, "TRUE"},
    {"img_editor", Type::String, ""},
    {"first_start", Type::Boolean, "TRUE"},
    {"win_left", Type::Integer, "0"},
    {"win_top", Type::Integer, "0"},
    {"win_right", Type::Integer, "640"},
    {"win_bot", Type::Integer, "480"},
    {"lang_file", Type::String, ""},
    {"sort_folders", Type::Boolean, "FALSE"},
    {"preview_size", Type::Integer, ""},
    // Added on Linux: seconds a server connection may take to be made, and whether the user has been told
    // that a password stays in this file for want of a system keyring.
    {"conn_timeout", Type::Integer, "10"},
    {"pwd_notice_shown", Type::Boolean, "FALSE"},
    // "Recognise text in images" and the languages it recognises (Tesseract's names joined with "+").
    {"ocr_images", Type::Boolean, "TRUE"},
    {"ocr_langs", Type::String, "eng+rus"},
    // The databases (a digest of each location) that were offered the newer default document types once.
    {"doc_types_asked", Type::String, ""},
};

// The declared default as a current value; an empty default stays empty (reads as 0, false or "").
QVariant DefaultValue(const xRegValues::Item &item)
{
    if (item.def.isEmpty())
        return {};
    switch (item.type) {
    case Type::Integer:
        return item.def.toInt();
    case Type::Boolean:
        return item.def.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    case Type::String:
        return item.def;
    }
    return {};
}

// A 32-bit value as the file holds it: signed decimal, or the unsigned form of a DWORD.
bool ParseInteger(const QString &text, int *out)
{
    bool ok = false;
    const QString t = text.trimmed();
    const int v = t.toInt(&ok);
    if (ok) {
        *out = v;
        return true;
    }
    const uint u = t.toUInt(&ok);
    if (ok)
        *out = static_cast<int>(u);
    return ok;
}

bool ParseBoolean(const QString &text, bool *out)
{
    int v = 0;
    if (ParseInteger(text, &v)) {
        *out = v != 0;
        return true;
    }
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    return false;
}

// QSettings hands back an unquoted value holding commas as a list; a string value is the whole line.
QString StoredText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String(", "));
    return v.toString();
}

const char *TypeName(Type t)
{
    switch (t) {
    case Type::Integer:
        return "an integer";
    case Type::Boolean:
        return "a boolean";
    case Type::String:
        return "a string";
    }
    return "";
}

bool IsEmpty(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// QSettings writes the keys of a section in alphabetical order: the [General] section is put back into
// the order of the list (values of others after them, as they were), so the file reads as the list does.
QByteArray InListOrder(const QByteArray &text, const std::vector<xRegValues::Item> &items)
{
    QList<QByteArray> lines = text.split('\n');
    qsizetype begin = lines.indexOf("[General]");
    if (begin < 0)
        return text;
    ++begin;
    qsizetype end = begin;
    while (end < lines.size() && !lines.at(end).startsWith('['))
        ++end;
    // Blank lines at the section's end stay there.
    qsizetype last = end;
    while (last > begin && lines.at(last - 1).trimmed().isEmpty())
        --last;
    QHash<QByteArray, qsizetype> rank;
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i)
        rank.insert(items[size_t(i)].name.toLower().toLatin1(), i);
    const auto rank_of = [&](const QByteArray &line) {
        const qsizetype eq = line.indexOf('=');
        return rank.value(line.left(eq).trimmed().toLower(), qsizetype(items.size()));
    };
    std::stable_sort(lines.begin() + begin, lines.begin() + last,
                     [&](const QByteArray &a, const QByteArray &b) { return rank_of(a) < rank_of(b); });
    return lines.join('\n');
}

} // namespace

xRegValues::xRegValues(const QString &file_path) : path_(file_path)
{
    items_.reserve(std::size(kDeclarations));
    for (const Declaration &d : kDeclarations) {
        Item item{QString::fromLatin1(d.name), d.type, QString::fromLatin1(d.def), QVariant()};
        for (const char *name : kAtExit)
            item.at_exit = item.at_exit || item.name == QLatin1String(name);
        items_.push_back(std::move(item));
    }
}

QString xRegValues::DefaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/Marlquent/PVX.conf");
}

void xRegValues::Load()
{
    const QString path = FilePath();
    QSettings file(path, QSettings::IniFormat);
    // Value names are matched without regard to case, as the lookups are.
    QHash<QString, QString> stored_keys;
    const QStringList keys = file.allKeys();
    for (const QString &k : keys)
        stored_keys.insert(k.toLower(), k);

    for (Item &item : items_) {
        const auto found = stored_keys.constFind(item.name.toLower());
        item.stored = found != stored_keys.constEnd();
        if (!item.stored) {
            item.value = DefaultValue(item);
            continue;
        }
        const QString text = StoredText(file.value(*found));
        switch (item.type) {
        case Type::String:
            item.value = text;
            break;
        case Type::Integer: {
            int v = 0;
            if (ParseInteger(text, &v)) {
                item.value = v;
            } else {
                // The stored text itself is never shown: the file may hold secrets.
                qWarning("%s: value \"%s\" is not %s; its default \"%s\" is used instead.",
                         qPrintable(QDir::toNativeSeparators(path)), qPrintable(item.name),
                         TypeName(item.type),
                         qPrintable(item.def.isEmpty() ? QStringLiteral("0") : item.def));
                item.value = DefaultValue(item);
            }
            break;
        }
        case Type::Boolean: {
            bool v = false;
            if (ParseBoolean(text, &v)) {
                item.value = v;
            } else {
                qWarning("%s: value \"%s\" is not %s; its default \"%s\" is used instead.",
                         qPrintable(QDir::toNativeSeparators(path)), qPrintable(item.name),
                         TypeName(item.type),
                         qPrintable(item.def.isEmpty() ? QStringLiteral("FALSE") : item.def));
                item.value = DefaultValue(item);
            }
            break;
        }
        }
    }
}

bool xRegValues::Write(bool everything) const
{
    const QString path = FilePath();
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return false;

    // The new contents go to a private temporary file beside the target, which then replaces it in one
    // rename.
    QTemporaryFile tmp(target.absoluteFilePath() + QLatin1String(".XXXXXX"));
    if (!tmp.open())
        return false;
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    tmp.close();
    {
        QSettings out(tmp.fileName(), QSettings::IniFormat);

        // Values that are not in the list (written by something else) are carried over unchanged.
        if (target.exists()) {
            QSet<QString> own;
            for (const Item &item : items_)
                own.insert(item.name.toLower());
            const QSettings old(path, QSettings::IniFormat);
            const QStringList keys = old.allKeys();
            for (const QString &k : keys)
                if (!own.contains(k.toLower()))
                    out.setValue(k, old.value(k));
        }

        for (const Item &item : items_) {
            if (!everything && item.at_exit && !item.stored && !item.assigned)
                continue;
            switch (item.type) {
            case Type::Integer:
                out.setValue(item.name, QString::number(AsInteger(item.name)));
                break;
            case Type::Boolean:
                out.setValue(item.name, AsBoolean(item.name) ? QStringLiteral("1") : QStringLiteral("0"));
                break;
            case Type::String:
                out.setValue(item.name, AsString(item.name));
                break;
            }
        }
        out.sync();
        if (out.status() != QSettings::NoError)
            return false;
    }
    {
        QFile f(tmp.fileName());
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray ordered = InListOrder(f.readAll(), items_);
        f.close();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ordered) != ordered.size() ||
            !f.flush() || fsync(f.handle()) != 0)
            return false;
    }
    // QSettings may have replaced the temporary file; the settings can hold a password, so owner only.
    QFile::setPermissions(tmp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return false;
    tmp.setAutoRemove(false); // renamed away: nothing left to remove
    return true;
}

xRegValues::Item &xRegValues::item(const QString &name)
{
    return const_cast<Item &>(std::as_const(*this).item(name));
}

const xRegValues::Item &xRegValues::item(const QString &name) const
{
    for (const Item &it : items_)
        if (it.name.compare(name, Qt::CaseInsensitive) == 0)
            return it;
    Q_ASSERT_X(false, "xRegValues::item", "unknown settings value name");
    qFatal("xRegValues: unknown settings value name \"%s\"", qPrintable(name));
}

int xRegValues::AsInteger(const QString &name) const
{
    const QVariant &v = item(name).value;
    if (IsEmpty(v))
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        int out = 0;
        bool b = false;
        if (ParseInteger(v.toString(), &out))
            return out;
        if (ParseBoolean(v.toString(), &b))
            return b ? 1 : 0;
        return 0;
    }
    default:
        return v.toInt();
    }
}

bool xRegValues::AsBoolean(const QString &name) const
{
    const QVariant &v = item(name).value;
    if (IsEmpty(v))
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        bool b = false;
        return ParseBoolean(v.toString(), &b) && b;
    }
    default:
        return v.toInt() != 0;
    }
}

QString xRegValues::AsString(const QString &name) const
{
    const QVariant &v = item(name).value;
    if (IsEmpty(v))
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

void xRegValues::Set(const QString &name, int value)
{
    Item &it = item(name);
    const QString before = AsString(it.name);
    it.value = value;
    it.assigned = true;
    Changed(it, before);
}

void xRegValues::Set(const QString &name, bool value)
{
    Item &it = item(name);
    const QString before = AsString(it.name);
    it.value = value;
    it.assigned = true;
    Changed(it, before);
}

void xRegValues::Set(const QString &name, const QString &value)
{
    Item &it = item(name);
    const QString before = AsString(it.name);
    it.value = value;
    it.assigned = true;
    Changed(it, before);
}

void xRegValues::Changed(const Item &item, const QString &before)
{
    if (!write_through_ || item.at_exit || AsString(item.name) == before)
        return;
    if (batch_depth_ > 0) {
        batch_pending_ = true;
        return;
    }
    WriteOrWarn(false);
}

void xRegValues::SaveOrWarn() const
{
    WriteOrWarn(true);
}

void xRegValues::WriteOrWarn(bool everything) const
{
    if (!Write(everything))
        qWarning("Folioquell: the settings could not be written to %s.",
                 qPrintable(QDir::toNativeSeparators(FilePath())));
}

xRegValues::Batch::Batch(xRegValues &values) : values_(values)
{
    ++values_.batch_depth_;
}

xRegValues::Batch::~Batch()
{
    if (--values_.batch_depth_ > 0 || !values_.batch_pending_)
        return;
    values_.batch_pending_ = false;
    values_.WriteOrWarn(false);
}
