// Settings store reg_vals: the program's persistent per-user settings.
// A fixed list of named, typed values kept in an INI file (Marlquent/PVX.conf under the config directory),
// in the order of the list.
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
        QString def;           // declared default as text: decimal, "TRUE"/"FALSE", or verbatim
        QVariant value;        // current value
        bool stored = false;   // the last Load found the value in the file (false: the default was taken)
        bool at_exit = false;  // the window's layout and selection: written at exit only
        bool assigned = false; // set during this run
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
    bool Save() const { return Write(true); }
    // Save, with a warning on stderr when it fails.
    void SaveOrWarn() const;

    // With write-through on, a change of a value that is not layout (at_exit) is saved at once, so a
    // crash or a kill loses none of what the user chose; the layout is saved with the rest at exit.
    // A failed save is warned about on stderr. Off by default.
    void SetWriteThrough(bool on) { write_through_ = on; }
    bool WriteThrough() const { return write_through_; }

    // Several values that change together are saved once, when the last Batch ends.
    class Batch
    {
    public:
        explicit Batch(xRegValues &values);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        xRegValues &values_;
    };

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
    void Changed(const Item &item, const QString &before);
    // Writes the file; without everything, the layout values that were neither in the file nor set in
    // this run are left out (a file written before the first close must not look like a recorded layout).
    bool Write(bool everything) const;
    void WriteOrWarn(bool everything) const;

    QString path_;
    std::vector<Item> items_;
    bool write_through_ = false;
    int batch_depth_ = 0;
    bool batch_pending_ = false;
};
