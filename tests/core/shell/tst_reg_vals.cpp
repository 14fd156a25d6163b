// Tests of the settings store: defaults, typed reading and writing, case-insensitive lookup, atomic save.
// Every test works on a settings file in its own temporary folder.
#include "core/shell/reg_vals.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Filled by CaptureMessage while that handler is installed, and cleared by each user before the
// call it watches.
QStringList g_messages;

// Keeps only the message text; the type and context are dropped.
void CaptureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // Creates the missing parent folders, so a path one or more folders deep can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed QVERIFY here returns from this helper, not from the calling test, but the failure
    // is still recorded.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class tst_RegVals : public QObject
{
    Q_OBJECT

private slots:
    // Test mode sends QStandardPaths to test locations, so DefaultFilePath never points into the
    // user's real configuration.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // A fresh folder for every test, so no test sees another's file.
    void init()
    {
        // Resetting destroys the previous QTemporaryDir, which removes its folder and the file
        // from the last test.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void defaultLocation();
    void firstRunGivesDefaults_data();
    void firstRunGivesDefaults();
    void listOrderAndTypes();
    void booleanFiveReadsTrueAndSavesAsOne();
    void integerHoldingTextFallsBackToDefault();
    void booleanHoldingTextFallsBackToDefault();
    void saveAndLoadGiveBackEveryValue();
    void lookupIgnoresCase();
    void storedNamesIgnoreCase();
    void typedAccessConverts();
    void booleanAssignedToIntegerIsSavedAsOne();
    void saveIsAtomicAndPrivate();
    void saveKeepsOtherValues();
    void saveIntoMissingFolderCreatesIt();
    void fileKeepsListOrder();
    void writeThroughSavesChoicesAtOnce_data();
    void writeThroughSavesChoicesAtOnce();
    void batchSavesOnce();

private:
    // The file sits one folder below the temporary root, so the first Save also has to create that
    // folder.
    QString path() const { return dir_->filePath(QStringLiteral("Marlquent/PVX.conf")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_RegVals::defaultLocation()
{
    // The default path is the generic writable configuration location plus a fixed relative path.
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Marlquent/PVX.conf");
    QCOMPARE(xRegValues::DefaultFilePath(), expected);
    QCOMPARE(xRegValues().FilePath(), expected);
    // A path given to the constructor takes the place of the default.
    QCOMPARE(xRegValues(path()).FilePath(), path());
}

void tst_RegVals::firstRunGivesDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // value read as a string

    // Each row holds a name and its default read as text; an empty text means the default is
    // empty.
    const char *rows[][2] = {
        {"Maximized", "0"},     {"ViewStyle", "0"},       {"ButtonCaps", "1"},  {"left_panel_s", "0"},
        {"left_top_s", "0"},    {"right_top_s", "0"},     {"sel_folder", "4"},  {"sel_doc", "4"},
        {"db_path", ""},        {"db_type", "1"},         {"ado_conn_str", ""}, {"use_conn_str", ""},
        {"backup_path", ""},    {"img_editor", ""},       {"win_left", "0"},    {"win_top", "0"},
        {"win_right", "640"},   {"win_bot", "480"},       {"lang_file", ""},    {"preview_size", ""},
        {"conn_timeout", "10"}, {"ocr_langs", "eng+rus"},
    };
    // The setting name is also the row's tag, so a failure names the setting.
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
}

void tst_RegVals::firstRunGivesDefaults()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    // No file exists yet, so Load leaves every value at its default.
    xRegValues values(path());
    values.Load();
    QCOMPARE(values.AsString(name), text);
    // The integer view of a text default is the text's toInt(): "640" gives 640, and "eng+rus" or
    // "" gives 0.
    QCOMPARE(values.AsInteger(name), text.toInt());
}

void tst_RegVals::listOrderAndTypes()
{
    xRegValues values(path());
    values.Load();
    // All 30 declared names, in declaration order, including the booleans that the first-run rows
    // leave out.
    const QStringList expected = {QStringLiteral("Maximized"),        QStringLiteral("ViewStyle"),
                                  QStringLiteral("ButtonCaps"),       QStringLiteral("left_panel_s"),
                                  QStringLiteral("left_top_s"),       QStringLiteral("right_top_s"),
                                  QStringLiteral("sel_folder"),       QStringLiteral("sel_doc"),
                                  QStringLiteral("db_path"),          QStringLiteral("db_type"),
                                  QStringLiteral("ado_conn_str"),     QStringLiteral("use_conn_str"),
                                  QStringLiteral("backup_path"),      QStringLiteral("use_compression"),
                                  QStringLiteral("show_preview"),     QStringLiteral("img_sys_editor"),
                                  QStringLiteral("img_editor"),       QStringLiteral("first_start"),
                                  QStringLiteral("win_left"),         QStringLiteral("win_top"),
                                  QStringLiteral("win_right"),        QStringLiteral("win_bot"),
                                  QStringLiteral("lang_file"),        QStringLiteral("sort_folders"),
                                  QStringLiteral("preview_size"),     QStringLiteral("conn_timeout"),
                                  QStringLiteral("pwd_notice_shown"), QStringLiteral("ocr_images"),
                                  QStringLiteral("ocr_langs"),        QStringLiteral("doc_types_asked")};
    QStringList names;
    // items() yields the entries in declaration order, not sorted.
    for (const auto &item : values.items())
        names.append(item.name);
    QCOMPARE(names, expected);

    using T = xRegValues::Type;
    QCOMPARE(values.item(QStringLiteral("db_path")).type, T::String);
    // use_conn_str is an integer entry, yet further down it is read as a boolean.
    QCOMPARE(values.item(QStringLiteral("use_conn_str")).type, T::Integer);
    QCOMPARE(values.item(QStringLiteral("first_start")).type, T::Boolean);
    // Boolean defaults are kept as the text "TRUE" or "FALSE".
    QCOMPARE(values.item(QStringLiteral("show_preview")).def, QStringLiteral("TRUE"));
    QCOMPARE(values.item(QStringLiteral("use_compression")).def, QStringLiteral("FALSE"));

    // Booleans: first start and the preview are on, the rest off.
    QCOMPARE(values.AsBoolean(QStringLiteral("first_start")), true);
    QCOMPARE(values.AsBoolean(QStringLiteral("show_preview")), true);
    QCOMPARE(values.AsBoolean(QStringLiteral("img_sys_editor")), true);
    QCOMPARE(values.AsBoolean(QStringLiteral("use_compression")), false);
    QCOMPARE(values.AsBoolean(QStringLiteral("sort_folders")), false);
    QCOMPARE(values.AsBoolean(QStringLiteral("ocr_images")), true);
    // The integer default 0 reads as false.
    QCOMPARE(values.AsBoolean(QStringLiteral("use_conn_str")), false);

    // A first run does not create the file; only Save does.
    QVERIFY(!QFile::exists(path()));
}

void tst_RegVals::booleanFiveReadsTrueAndSavesAsOne()
{
    // The file holds a boolean as 5, as 0 and as the word "false".
    WriteFile(path(), "[General]\nuse_compression=5\nsort_folders=0\nshow_preview=false\n");
    xRegValues values(path());
    values.Load();
    // Any nonzero number reads as true.
    QCOMPARE(values.AsBoolean(QStringLiteral("use_compression")), true);
    QCOMPARE(values.AsBoolean(QStringLiteral("sort_folders")), false);
    QCOMPARE(values.AsBoolean(QStringLiteral("show_preview")), false);
    // Save writes booleans as 1 or 0 whatever text they came from, and also writes first_start,
    // which the file never held.
    QVERIFY(values.Save());

    // The file is read back with plain QSettings, independent of xRegValues.
    const QSettings written(path(), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("use_compression")).toString(), QStringLiteral("1"));
    QCOMPARE(written.value(QStringLiteral("sort_folders")).toString(), QStringLiteral("0"));
    QCOMPARE(written.value(QStringLiteral("show_preview")).toString(), QStringLiteral("0"));
    QCOMPARE(written.value(QStringLiteral("first_start")).toString(), QStringLiteral("1"));
}

void tst_RegVals::integerHoldingTextFallsBackToDefault()
{
    // One integer holds text and its neighbour holds a valid number.
    WriteFile(path(), "[General]\nwin_right=s3cret\nwin_left=12\n");
    xRegValues values(path());
    g_messages.clear();
    // The handler is swapped in only around Load, so only Load's messages are captured, and it is
    // restored before the checks so failures print normally.
    const QtMessageHandler old = qInstallMessageHandler(CaptureMessage);
    values.Load();
    qInstallMessageHandler(old);

    // The bad value falls back to its default of 640, while the valid 12 is kept.
    QCOMPARE(values.AsInteger(QStringLiteral("win_right")), 640);
    QCOMPARE(values.AsInteger(QStringLiteral("win_left")), 12);
    // Exactly one warning is expected, and it must name the key.
    QCOMPARE(g_messages.size(), 1);
    QVERIFY2(g_messages.first().contains(QStringLiteral("win_right")), qPrintable(g_messages.first()));
    // The stored text is never echoed: a settings file can hold a password.
    QVERIFY(!g_messages.first().contains(QStringLiteral("s3cret")));
}

void tst_RegVals::booleanHoldingTextFallsBackToDefault()
{
    WriteFile(path(), "[General]\nfirst_start=maybe\n");
    xRegValues values(path());
    // ignoreMessage hides the expected warning and fails the test if no warning mentioning
    // first_start appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("first_start")));
    values.Load();
    // The unreadable text gives way to the default TRUE.
    QCOMPARE(values.AsBoolean(QStringLiteral("first_start")), true);
}

void tst_RegVals::saveAndLoadGiveBackEveryValue()
{
    // The text holds quotes, semicolons, commas, equals signs and Cyrillic letters, all of which
    // the INI format must carry through unchanged.
    const QString conn =
        QStringLiteral("Provider=MSDASQL.1;Password=\"p;w, d\";Data Source=Архив, 2;Extended=a=b");
    xRegValues values(path());
    values.Load();
    // Integers get distinct values 101, 102 and so on, so a value saved under the wrong key would
    // show.
    int n = 100;
    for (const auto &item : values.items()) {
        switch (item.type) {
        case xRegValues::Type::Integer:
            values.Set(item.name, ++n);
            break;
        case xRegValues::Type::Boolean:
            // Each boolean is set to the opposite of its default, so a value lost on save would
            // read back as the default and fail.
            values.Set(item.name, item.def != QLatin1String("TRUE"));
            break;
        case xRegValues::Type::String:
            // Every string carries a quote, a semicolon, an equals sign, a backslash and a
            // non-ASCII letter.
            values.Set(item.name, item.name + QStringLiteral(" value, with \"quotes\" and ; = \\ ü"));
            break;
        }
    }
    // Set after the loop, these overwrite the generic text and number given to these two entries.
    values.Set(QStringLiteral("ado_conn_str"), conn);
    values.Set(QStringLiteral("win_left"), -200);
    QVERIFY(values.Save());

    xRegValues again(path());
    again.Load();
    // Each entry is compared through all three views, so a type mix-up on reload shows.
    for (const auto &item : values.items()) {
        QCOMPARE(again.AsString(item.name), values.AsString(item.name));
        QCOMPARE(again.AsInteger(item.name), values.AsInteger(item.name));
        QCOMPARE(again.AsBoolean(item.name), values.AsBoolean(item.name));
    }
    QCOMPARE(again.AsString(QStringLiteral("ado_conn_str")), conn);
    QCOMPARE(again.AsInteger(QStringLiteral("win_left")), -200);
    // first_start defaults to TRUE and was flipped to false; use_compression went from FALSE to
    // true.
    QCOMPARE(again.AsBoolean(QStringLiteral("first_start")), false);
    QCOMPARE(again.AsBoolean(QStringLiteral("use_compression")), true);
}

void tst_RegVals::lookupIgnoresCase()
{
    xRegValues values(path());
    values.Load();
    // item() finds the entry whatever the case of the name and returns its declared spelling.
    QCOMPARE(values.item(QStringLiteral("maximized")).name, QStringLiteral("Maximized"));
    QCOMPARE(values.item(QStringLiteral("VIEWSTYLE")).name, QStringLiteral("ViewStyle"));
    // Set also matches names without regard to case.
    values.Set(QStringLiteral("WIN_LEFT"), 5);
    QCOMPARE(values.AsInteger(QStringLiteral("win_left")), 5);
    QCOMPARE(values.AsInteger(QStringLiteral("Win_Left")), 5);
}

void tst_RegVals::storedNamesIgnoreCase()
{
    // The file spells the keys in a case different from their declarations.
    WriteFile(path(), "[General]\nmaximized=2\nVIEWSTYLE=3\n");
    xRegValues values(path());
    values.Load();
    QCOMPARE(values.AsInteger(QStringLiteral("Maximized")), 2);
    QCOMPARE(values.AsInteger(QStringLiteral("ViewStyle")), 3);
    // What the file held and what came from the defaults, as the first start's layout needs to know.
    QVERIFY(values.IsStored(QStringLiteral("Maximized")) && values.IsStored(QStringLiteral("ViewStyle")));
    // win_right is absent from the file, so it is not stored and reads as its default.
    QVERIFY(!values.IsStored(QStringLiteral("win_right")));
    QCOMPARE(values.AsInteger(QStringLiteral("win_right")), 640);
}

void tst_RegVals::typedAccessConverts()
{
    xRegValues values(path());
    values.Load();
    // An integer reads as its decimal text.
    QCOMPARE(values.AsString(QStringLiteral("win_right")), QStringLiteral("640"));
    values.Set(QStringLiteral("db_path"), QStringLiteral("/data/pvx"));
    QCOMPARE(values.AsString(QStringLiteral("db_path")), QStringLiteral("/data/pvx"));
    // The text "7" given to an integer entry reads back as the number 7.
    values.Set(QStringLiteral("ViewStyle"), "7");
    QCOMPARE(values.AsInteger(QStringLiteral("ViewStyle")), 7);
    // An integer of 2 reads as true.
    values.Set(QStringLiteral("ButtonCaps"), 2);
    QCOMPARE(values.AsBoolean(QStringLiteral("ButtonCaps")), true);
    values.Set(QStringLiteral("show_preview"), false);
    // A boolean set to false reads as the integer 0.
    QCOMPARE(values.AsInteger(QStringLiteral("show_preview")), 0);
    values.Set(QStringLiteral("use_compression"), 3);
    QCOMPARE(values.AsBoolean(QStringLiteral("use_compression")), true);
}

void tst_RegVals::booleanAssignedToIntegerIsSavedAsOne()
{
    xRegValues values(path());
    values.Load();
    QCOMPARE(values.AsInteger(QStringLiteral("use_conn_str")), 0);
    // A boolean assigned to an integer entry is saved as "1", and text assigned to it is saved as
    // given.
    values.Set(QStringLiteral("use_conn_str"), true);
    values.Set(QStringLiteral("db_type"), QStringLiteral("2"));
    QVERIFY(values.Save());

    const QSettings written(path(), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("use_conn_str")).toString(), QStringLiteral("1"));
    QCOMPARE(written.value(QStringLiteral("db_type")).toString(), QStringLiteral("2"));
    xRegValues again(path());
    again.Load();
    QCOMPARE(again.AsBoolean(QStringLiteral("use_conn_str")), true);
    QCOMPARE(again.AsInteger(QStringLiteral("db_type")), 2);
}

void tst_RegVals::saveIsAtomicAndPrivate()
{
    xRegValues values(path());
    values.Load();
    // The first Save creates the file and the second replaces it.
    QVERIFY(values.Save());
    values.Set(QStringLiteral("ado_conn_str"), QStringLiteral("Password=x"));
    QVERIFY(values.Save());

    // Hidden entries are listed too, so any temporary or backup file left beside the settings file
    // would show here.
    const QStringList entries = QDir(QFileInfo(path()).absolutePath())
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{QStringLiteral("PVX.conf")});
    // No group or other bits may be set, while the owner can still read the file.
    QCOMPARE(QFile::permissions(path()) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(QFile::permissions(path()) & QFileDevice::ReadOwner);

    // A file made readable by others earlier is private again after a save.
    QFile::setPermissions(path(), QFile::permissions(path()) | QFileDevice::ReadOther);
    // A later Save clears the read bit for others again.
    QVERIFY(values.Save());
    QVERIFY(!(QFile::permissions(path()) & QFileDevice::ReadOther));
}

void tst_RegVals::saveKeepsOtherValues()
{
    // The file holds an unknown key, a declared key and a second section.
    WriteFile(path(), "[General]\nsomething_else=kept\nwin_top=7\n\n[Other]\nx=1\n");
    xRegValues values(path());
    values.Load();
    QVERIFY(values.Save());
    const QSettings written(path(), QSettings::IniFormat);
    // Keys that xRegValues does not declare survive a Save; "Other/x" is QSettings' way of naming
    // a key in another section.
    QCOMPARE(written.value(QStringLiteral("something_else")).toString(), QStringLiteral("kept"));
    QCOMPARE(written.value(QStringLiteral("Other/x")).toString(), QStringLiteral("1"));
    // The loaded value is written back unchanged.
    QCOMPARE(written.value(QStringLiteral("win_top")).toString(), QStringLiteral("7"));
}

void tst_RegVals::saveIntoMissingFolderCreatesIt()
{
    // Two folder levels are missing.
    const QString deep = dir_->filePath(QStringLiteral("a/b/PVX.conf"));
    xRegValues values(deep);
    values.Load();
    QVERIFY(values.Save());
    QVERIFY(QFile::exists(deep));

    // A folder that cannot be created makes Save report failure and nothing else.
    WriteFile(dir_->filePath(QStringLiteral("blocker")), "x");
    // "blocker" is an ordinary file, so no folder can be made beneath it.
    xRegValues blocked(dir_->filePath(QStringLiteral("blocker/PVX.conf")));
    blocked.Load();
    // Save reports the failure through its return value.
    QVERIFY(!blocked.Save());
}

// The file lists the values as the list declares them (QSettings alone sorts them), others after them.
void tst_RegVals::fileKeepsListOrder()
{
    // aaa_foreign would come first in alphabetical order, so its place in the file shows whether
    // the declared order was kept.
    WriteFile(path(), "[General]\naaa_foreign=1\nwin_top=7\n\n[Other]\nx=1\n");
    xRegValues values(path());
    values.Load();
    QVERIFY(values.Save());
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList keys;
    QString section;
    // The raw lines are scanned because reading through QSettings would not show the order in
    // which the keys were written.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith('['))
            section = QString::fromLatin1(line);
        else if (section == QStringLiteral("[General]") && line.contains('='))
            keys.append(QString::fromLatin1(line.left(line.indexOf('='))));
    }
    QStringList expected;
    for (const auto &item : values.items())
        expected.append(item.name);
    // The undeclared key comes after all the declared ones.
    expected.append(QStringLiteral("aaa_foreign"));
    QCOMPARE(keys, expected);
    // The other section is still readable after the rewrite.
    QCOMPARE(QSettings(path(), QSettings::IniFormat).value(QStringLiteral("Other/x")).toString(),
             QStringLiteral("1"));
}

// What the user chooses reaches the file when it is set (a kill right after loses nothing); the layout
// waits for the exit.
void tst_RegVals::writeThroughSavesChoicesAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("at_once");

    // at_once is true where a single Set must already have created the file.
    QTest::newRow("data source path") << QStringLiteral("db_path") << QStringLiteral("/srv/db") << true;
    QTest::newRow("first start done") << QStringLiteral("first_start") << QStringLiteral("0") << true;
    QTest::newRow("view") << QStringLiteral("ViewStyle") << QStringLiteral("3") << true;
    QTest::newRow("window edge") << QStringLiteral("win_left") << QStringLiteral("33") << false;
    QTest::newRow("preview scaling") << QStringLiteral("preview_size") << QStringLiteral("2") << true;
    QTest::newRow("selected folder") << QStringLiteral("sel_folder") << QStringLiteral("9") << false;
}

void tst_RegVals::writeThroughSavesChoicesAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, at_once);
    xRegValues values(path());
    values.Load();
    // With write-through on, some Set calls save the file at once.
    values.SetWriteThrough(true);
    // Text entries get the value as text and the others get its toInt(), so first_start is given
    // 0.
    if (values.item(name).type == xRegValues::Type::String)
        values.Set(name, value);
    else
        values.Set(name, value.toInt());
    // Whether the file exists right after Set shows whether this entry triggers an immediate save;
    // the window edge and the selected folder do not.
    QCOMPARE(QFile::exists(path()), at_once);

    xRegValues next(path());
    next.Load();
    // A fresh instance reports the entry as stored only if the value reached the disk.
    QCOMPARE(next.IsStored(name), at_once);
    if (at_once && values.item(name).type == xRegValues::Type::String)
        QCOMPARE(next.AsString(name), value);
    else if (at_once)
        QCOMPARE(next.AsInteger(name), value.toInt());
}

void tst_RegVals::batchSavesOnce()
{
    xRegValues values(path());
    values.Load();
    values.SetWriteThrough(true);
    {
        // While the Batch object lives, write-through saves are held back; the save happens when
        // it goes out of scope.
        const xRegValues::Batch batch(values);
        values.Set(QStringLiteral("db_type"), 2);
        values.Set(QStringLiteral("ado_conn_str"), QStringLiteral("Provider=PostgreSQL;Server=h"));
        // Even two changes that would each save at once leave no file while the batch is open.
        QVERIFY(!QFile::exists(path())); // nothing half-written while the batch runs
    }
    // The layout was not recorded yet, so the file does not pretend it was.
    xRegValues next(path());
    next.Load();
    // After the batch, both changes are in the file.
    QCOMPARE(next.AsInteger(QStringLiteral("db_type")), 2);
    QCOMPARE(next.AsString(QStringLiteral("ado_conn_str")), QStringLiteral("Provider=PostgreSQL;Server=h"));
    // The window edge was never set, so it is not stored, while use_compression, also never set,
    // is written by the batch's save.
    QVERIFY(!next.IsStored(QStringLiteral("win_left")));
    QVERIFY(next.IsStored(QStringLiteral("use_compression")));
}

QTEST_GUILESS_MAIN(tst_RegVals)
#include "tst_reg_vals.moc"
