// Settings store reg_vals: the program's persistent per-user settings.
// A fixed list of named, typed values kept in an INI file (Marlquent/PVX.conf under the config directory).
#pragma once

#include <QString>
#include <QVariant>
#include <vector>

class xRegValues
{
public:
    enum class Type
    {
        Integer,
        String,
        Boolean
    };

    struct Item
    {
        QString name; // value name in the file (looked up without regard to case)
        Type type;
        QString def;         // declared default as text: decimal, "TRUE"/"FALSE", or verbatim
        QVariant value;      // current value
        bool stored = false; // the last Load found the value in the file (false: the default was taken)
    };

    // Builds the list with every item at its empty value; call Load() to read the file.
    // An empty path means the default location (QStandardPaths::GenericConfigLocation +
    // "/Marlquent/PVX.conf"), looked up at each Load and Save.
    explicit xRegValues(const QString &file_path = {});

    static QString DefaultFilePath();
    // The file: the one given, else the default location as the environment names it now (so an object
    // made before a test switched to its private folders never reaches the user's own file).
    QString FilePath() const { return path_.isEmpty() ? DefaultFilePath() : path_; }

    // Reads every item in list order: a stored value, else the declared default. A value that cannot be
    // read as its declared type falls back to the default with a warning on stderr.
    void Load();
    // Writes every item in list order, converted to its declared type, replacing the file atomically.
    // Returns false when the file could not be written (nothing else is reported).
    bool Save() const;

    // Lookup by name, case-insensitive; a name not in the list is a programming error (asserts).
    Item &item(const QString &name);
    const Item &item(const QString &name) const;
    const std::vector<Item> &items() const { return items_; }

    // Whether the file held the value at the last Load (a first start has none of the window's layout).
    bool IsStored(const QString &name) const { return item(name).stored; }

    int AsInteger(const QString &name) const;
    bool AsBoolean(const QString &name) const;
    QString AsString(const QString &name) const;

    void Set(const QString &name, int value);
    void Set(const QString &name, bool value);
    void Set(const QString &name, const QString &value);
    void Set(const QString &name, const char *value) { Set(name, QString::fromUtf8(value)); }

private:
    QString path_;
    std::vector<Item> items_;
};
