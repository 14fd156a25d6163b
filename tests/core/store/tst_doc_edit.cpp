// Tests of editing outside the database: working file names, the application of a MIME type from an XDG
// association made here, the end of an edit, and the write-back of images and embedded documents.
// needs: servers
#include "core/db/doc_database.h"
#include "core/shell/errors.h"
#include "core/shell/paths.h"
#include "core/store/compression.h"
#include "core/store/desktop_apps.h"
#include "core/store/doc_edit.h"
#include "core/store/file_in_use.h"
#include "core/store/image_codec.h"
#include "core/store/left_edits.h"
#include "support/store_test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kDocxMime = u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s;

// A shell script "editor" that replaces its argument with src and gives it a later time, then exits.
QString WriteEditor(const QString &script, const QString &src)
{
    WriteFile(
        script,
        (u"#!/bin/sh\ncp '"_s + src + u"' \"$1\"\ntouch -m -d '2030-01-02 03:04:05' \"$1\"\n"_s).toUtf8());
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    return script;
}

// The folder of an edit: a folder of its own in the edits folder of the state folder.
QString EditFolderOf(const QString &work_file)
{
    return QFileInfo(work_file).absolutePath();
}

bool InEditsFolder(const QString &work_file)
{
    return QFileInfo(EditFolderOf(work_file)).absolutePath() == QFileInfo(EditsFolder()).absoluteFilePath();
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_doc_edit : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    QString file(const QString &name) const { return scratch_.filePath(name); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void sanitize_data();
    void sanitize();
    void desktopCommand();

    void imageWriteBack_data();
    void imageWriteBack();
    void embeddedWriteBack_data() { AddTestSourceRows(scratch_.path()); }
    void embeddedWriteBack();
    void lockedRowWaits_data() { AddTestSourceRows(scratch_.path()); }
    void lockedRowWaits();
    void leftEditWrittenBackAtNextStart();
    void staleOfficeLockEndsEdit();
};

void tst_doc_edit::sanitize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("separators and colon") << u"a\\b:c.jpg"_s << u"a_b_c.jpg"_s;
    QTest::newRow("slash") << u"../../etc/passwd.pdf"_s << u".._.._etc_passwd.pdf"_s;
    QTest::newRow("reserved") << u"x*?\"<>|.jpg"_s << u"x______.jpg"_s;
    QTest::newRow("dot dot") << u".."_s << u"document"_s;
}

void tst_doc_edit::sanitize()
{
    QFETCH(QString, name);
    QTEST(SanitizeWorkFileName(name), "expected");
}

void tst_doc_edit::desktopCommand()
{
    const QString entry = WriteFile(file(u"t.desktop"_s), "[Desktop Entry]\nType=Application\nName=T\n"
                                                          "Exec=\"/opt/my app/run\" --new %U --icon %i\n");
    QCOMPARE(DesktopEntryCommand(entry, u"/tmp/a b;c.docx"_s),
             (QStringList{u"/opt/my app/run"_s, u"--new"_s, u"/tmp/a b;c.docx"_s, u"--icon"_s}));
    const QString plain = WriteFile(file(u"p.desktop"_s), "[Desktop Entry]\nExec=viewer\n");
    QCOMPARE(DesktopEntryCommand(plain, u"/x"_s), (QStringList{u"viewer"_s, u"/x"_s}));
    QCOMPARE(EditorCommand(u"gimp -n"_s, u"/w/a;rm -rf x.jpg"_s),
             (QStringList{u"gimp"_s, u"-n"_s, u"/w/a;rm -rf x.jpg"_s}));
}

void tst_doc_edit::imageWriteBack_data()
{
    QTest::addColumn<TestSource>("source");
    QTest::addColumn<QString>("edited_format"); // what the editor writes
    QTest::addColumn<bool>("answer");
    for (const TestSource &s : AllTestSources(scratch_.path())) {
        QTest::addRow("%s yes", qPrintable(s.name)) << s << u"JPEG"_s << true;
        QTest::addRow("%s no", qPrintable(s.name)) << s << u"JPEG"_s << false;
        QTest::addRow("%s png", qPrintable(s.name)) << s << u"PNG"_s << true;
    }
}

void tst_doc_edit::imageWriteBack()
{
    QFETCH(TestSource, source);
    if (!source.error.isEmpty())
        QFAIL(qPrintable(source.error));
    QFETCH(QString, edited_format);
    QFETCH(bool, answer);
    StoreFixture fx(source);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    const QString photo = WriteImage(file(tag + u"_photo.jpg"_s), TestPicture(), "JPEG");
    xDocTarget t = fx.target(true);
    const int id = AddDocumentFromFile(t, photo, QString(), kTestFolder);
    const QByteArray old_blob = fx.blob(id);
    fx.link().Exec(u"update doc_refs set d_modified=? where doc_id=?"_s,
                   {QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), id});

    const QString edited = WriteImage(file(tag + u"_edited"_s), TestPicture(80, 20).mirrored(),
                                      edited_format.toLatin1().constData());
    const QString editor = WriteEditor(file(tag + u"_editor.sh"_s), edited);

    xExternalEdit edit(*fx.saver);
    QVERIFY(edit.ExtractForEditing(id, u"a\\b:c.jpg"_s, false, editor));
    const QString work = edit.WorkFile();
    QCOMPARE(QFileInfo(work).fileName(), u"a_b_c.jpg"_s);
    QVERIFY2(InEditsFolder(work), qPrintable(work));
    // The store holds the edit's working file while the editor runs.
    QCOMPARE(fx.saver->work_file(), edit.WorkFile());
    QVERIFY(fx.saver->external_edit());
    QTRY_VERIFY_WITH_TIMEOUT(edit.EditEnded(), 20000);
    QVERIFY(edit.ShouldAsk());

    if (edited_format == u"PNG"_s) {
        QVERIFY_THROWS_EXCEPTION(xError, edit.Finish(true));
        QCOMPARE(fx.blob(id), old_blob);
        QCOMPARE(fx.entryValue(id, u"d_modified"_s).toDateTime().date(), QDate(2001, 2, 3));
    } else if (answer) {
        QVERIFY(edit.Finish(true));
        const QByteArray stored = DecompressContent(fx.blob(id));
        QCOMPARE(stored, ReadAll(edited));
        // The time of the change, not the date alone.
        QVERIFY(qAbs(fx.entryValue(id, u"d_modified"_s).toDateTime().secsTo(QDateTime::currentDateTime())) <
                60);
        QCOMPARE(fx.entryValue(id, u"doc_size"_s).toInt(), int(fx.blob(id).size()));
    } else {
        QVERIFY(!edit.Finish(false));
        QCOMPARE(fx.blob(id), old_blob);
        QCOMPARE(fx.entryValue(id, u"d_modified"_s).toDateTime().date(), QDate(2001, 2, 3));
    }
    QVERIFY(!QFileInfo::exists(EditFolderOf(work))); // the edit's folder goes with it
    QVERIFY(!edit.Active());
    QVERIFY(fx.saver->work_file().isEmpty());
    QVERIFY(!fx.saver->external_edit());
}

void tst_doc_edit::embeddedWriteBack()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    // An XDG data and config folder of this test only: one application for .docx files.
    QTemporaryDir xdg;
    QDir().mkpath(xdg.filePath(u"data/applications"_s));
    QDir().mkpath(xdg.filePath(u"config"_s));
    const QByteArray docx = xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes();
    const QByteArray new_docx = docx + QByteArray("edited by the test application");
    const QString edited = WriteFile(file(source.name + u"_new.docx"_s), new_docx);
    const QString editor = WriteEditor(file(source.name + u"_app.sh"_s), edited);
    WriteFile(xdg.filePath(u"data/applications/fq-test-writer.desktop"_s),
              (u"[Desktop Entry]\nType=Application\nName=Writer\nMimeType="_s + kDocxMime + u";\nExec="_s +
               editor + u" %f\n"_s)
                  .toUtf8());
    WriteFile(xdg.filePath(u"config/mimeapps.list"_s),
              (u"[Default Applications]\n"_s + kDocxMime + u"=fq-test-writer.desktop\n"_s).toUtf8());
    qputenv("XDG_DATA_HOME", xdg.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", xdg.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_DIRS", xdg.filePath(u"none"_s).toUtf8());
    qputenv("XDG_CONFIG_DIRS", xdg.filePath(u"none"_s).toUtf8());
    QCOMPARE(DesktopEntryForMimeType(kDocxMime), xdg.filePath(u"data/applications/fq-test-writer.desktop"_s));

    const QString original = WriteFile(file(source.name + u"_letter.docx"_s), docx);
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, original, QString(), kTestFolder);

    xExternalEdit edit(*fx.saver);
    QVERIFY(edit.OpenForEditing(id, u"My/letter"_s));
    QCOMPARE(QFileInfo(edit.WorkFile()).fileName(), u"My_letter.docx"_s);
    QVERIFY(InEditsFolder(edit.WorkFile()));
    QVERIFY(edit.Observable());
    QTRY_VERIFY_WITH_TIMEOUT(edit.EditEnded(), 20000);
    QVERIFY(edit.ShouldAsk());
    QVERIFY(edit.Finish(true));
    QVERIFY(!QFileInfo::exists(edit.WorkFile()));

    // Read back: the object carries the application's new file.
    QVERIFY(fx.saver->LoadDocument(id));
    QCOMPARE(fx.saver->object().NativeBytes(), new_docx);
    QCOMPARE(fx.saver->class_name(), u"Word.Document.12"_s);
    QCOMPARE(fx.entryValue(id, u"doc_size"_s).toInt(), int(fx.blob(id).size()));
    QVERIFY(qAbs(fx.entryValue(id, u"d_modified"_s).toDateTime().secsTo(QDateTime::currentDateTime())) < 60);
}

// A run that ends (killed) while an image is open in its editor leaves the working file in the state
// folder: the next start (after a reboot too) finds it, offers it with its name and writes it back stored
// as the document was (uncompressed here, though a new store would compress); a leftover with nothing
// edited is swept.
void tst_doc_edit::leftEditWrittenBackAtNextStart()
{
    const TestSource local = AllTestSources(scratch_.path()).first();
    StoreFixture fx(local);
    const QString photo = WriteImage(file(u"left_photo.jpg"_s), TestPicture(), "JPEG");
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, photo, QString(), kTestFolder);
    QCOMPARE(fx.docValue(id, u"compressed"_s).toInt(), 0);
    const QString edited = WriteImage(file(u"left_edited.jpg"_s), TestPicture(30, 20), "JPEG");
    const QString editor = WriteEditor(file(u"left_editor.sh"_s), edited);
    QString work;
    {
        xExternalEdit edit(*fx.saver);
        QVERIFY(edit.ExtractForEditing(id, u"Holiday.jpg"_s, false, editor));
        work = edit.WorkFile();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(work).lastModified().date().year() == 2030, 20000);
    } // the run ends before the edit does: neither the edit nor the store deletes the working file
    fx.saver.reset();
    QVERIFY(QFileInfo::exists(work));
    const QString folder = EditFolderOf(work);
    QVERIFY(InEditsFolder(work));
    QCOMPARE(QFile::permissions(EditsFolder()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    // While its run goes on, its edit is not taken for a left one.
    const QList<xLeftEdit> while_running = SweepWorkingFolders();
    QVERIFY(std::none_of(while_running.begin(), while_running.end(),
                         [&](const xLeftEdit &e) { return e.folder == folder; }));
    // After a reboot the same process id and start time name another process: the owner has ended.
    const QByteArray owner = ReadAll(folder + u"/.owner"_s);
    QVERIFY(owner.contains("boot="));
    WriteFile(folder + u"/.owner"_s, owner.left(owner.indexOf("boot=")) + "boot=an-earlier-boot\n");
    // An ended run's working folder with nothing edited in it.
    const QString other =
        QDir(QDir::tempPath()).filePath(u"folioquell-swept%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(QDir().mkpath(other));
    WriteFile(other + u"/.owner"_s, "pid=999999999\nstart=1\n");
    WriteFile(other + u"/42.pdf"_s, "%PDF-1.4 preview copy");

    const QList<xLeftEdit> left = SweepWorkingFolders();
    QVERIFY(!QFileInfo::exists(other));
    const auto it =
        std::find_if(left.begin(), left.end(), [&](const xLeftEdit &e) { return e.folder == folder; });
    QVERIFY(it != left.end());
    QCOMPARE(it->caption, u"Holiday"_s);
    QCOMPARE(it->doc_id, id);

    fx.saver = std::make_unique<xOleDocSaver>(*fx.db->ds_d_cont()); // the next start
    QCOMPARE(it->database, EditRecordDatabase(*fx.saver));
    QVERIFY(WriteBackLeftEdit(*fx.saver, *it));
    QCOMPARE(fx.docValue(id, u"compressed"_s).toInt(), 0);
    QCOMPARE(fx.blob(id), ReadAll(edited));
    QVERIFY(!QFileInfo::exists(folder));
}

// An application that crashed leaves its lock file beside the working file: it does not hold the edit
// once no process of its profile runs, while a lock whose LibreOffice still runs does. A second edit of
// the same document gets a working file of its own.
void tst_doc_edit::staleOfficeLockEndsEdit()
{
    const TestSource local = AllTestSources(scratch_.path()).first();
    StoreFixture fx(local);
    const QString photo = WriteImage(file(u"lock_photo.jpg"_s), TestPicture(), "JPEG");
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, photo, QString(), kTestFolder);
    const QString profile = u"file://"_s + scratch_.filePath(u"lo-profile"_s);
    // The "application" writes the file, leaves LibreOffice's lock beside it and is gone.
    const QString crashing = file(u"crashing.sh"_s);
    WriteFile(crashing, (u"#!/bin/sh\ntouch -m -d '2030-01-02 03:04:05' \"$1\"\n"
                         u"d=$(dirname \"$1\"); b=$(basename \"$1\")\n"
                         u"printf 'Test User,tester,%1,18/12/2024 10:20,%2;' > \"$d/.~lock.$b#\"\n"_s)
                            .arg(QSysInfo::machineHostName(), profile)
                            .toUtf8());
    QFile::setPermissions(crashing, QFile::permissions(crashing) | QFileDevice::ExeOwner);

    xExternalEdit first(*fx.saver);
    QVERIFY(first.ExtractForEditing(id, u"Scan.jpg"_s, false, crashing));
    const QString work = first.WorkFile();
    const QString lock = EditFolderOf(work) + u"/.~lock.Scan.jpg#"_s;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 20000);

    // LibreOffice on that profile still runs: the lock holds the edit, and after a few seconds the end is
    // unclear (the window offers "Finish editing").
    QProcess office;
    // A process that looks like LibreOffice on that profile: named soffice.bin, the profile as an argument.
    office.start(
        u"bash"_s,
        {u"-c"_s, u"exec -a soffice.bin bash -c 'sleep 60; :' office -env:UserInstallation="_s + profile});
    QVERIFY(office.waitForStarted());
    QTRY_VERIFY(OfficeProcessRunning(profile));
    QVERIFY(OfficeLockHeld(work));
    QVERIFY(!first.EditEnded());
    QTRY_VERIFY_WITH_TIMEOUT(first.EndUnclear(), 10000);
    QVERIFY(!OfficeProcessRunning(profile + u"-other"_s));

    // A second edit of the document meanwhile is not held by the first one's lock.
    xOleDocSaver second_store(*fx.db->ds_d_cont());
    xExternalEdit second(second_store);
    QVERIFY(second.ExtractForEditing(id, u"Scan.jpg"_s, false, u"true"_s));
    QVERIFY(EditFolderOf(second.WorkFile()) != EditFolderOf(work));
    QCOMPARE(QFileInfo(second.WorkFile()).fileName(), u"Scan.jpg"_s);
    QTRY_VERIFY_WITH_TIMEOUT(second.EditEnded(), 20000);
    second.Finish(false);

    // The office program is gone (crashed): its lock no longer counts and the edit ends.
    office.kill();
    office.waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(first.EditEnded(), 10000);
    QVERIFY(first.ShouldAsk());
    QVERIFY(first.Finish(false) == false);
    QVERIFY(!QFileInfo::exists(EditFolderOf(work)));
}

void tst_doc_edit::lockedRowWaits()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    const QString photo = WriteImage(file(source.name + u"_locked.jpg"_s), TestPicture(), "JPEG");
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, photo, QString(), kTestFolder);

    // Another user holds the row: a second connection of its own (SQLite: a write transaction on the file).
    xDocDatabase other;
    std::function<void()> release;
    if (source.db_type == DataSourceType::Local) {
        QSqlDatabase locker = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"locker"_s);
        locker.setDatabaseName(QDir(source.location).filePath(u"pvx.sqlite"_s));
        QVERIFY(locker.open());
        QVERIFY(QSqlQuery(locker).exec(u"BEGIN IMMEDIATE"_s));
        release = [] {
            QSqlDatabase l = QSqlDatabase::database(u"locker"_s);
            QSqlQuery(l).exec(u"ROLLBACK"_s);
            l.close();
        };
    } else {
        xDbSettings settings;
        settings.db_type = source.db_type;
        settings.ado_conn_str = source.location;
        other.OpenDatabase(settings);
        xPVXDataSet &theirs = *other.ds_d_cont();
        theirs.SetSQL(u"select * from doc where id="_s + QString::number(id));
        theirs.Open();
        theirs.Edit();
        release = [&theirs] { theirs.Cancel(); };
    }

    const QString editor = WriteEditor(file(source.name + u"_noop.sh"_s), photo);
    // Giving up: nothing is left behind.
    const QStringList edits_before = QDir(EditsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int asked = 0;
    xExternalEdit edit(*fx.saver);
    QVERIFY(
        !edit.ExtractForEditing(id, u"locked.jpg"_s, false, editor, [&](const std::function<bool()> &retry) {
            ++asked;
            return retry(); // still locked
        }));
    QCOMPARE(asked, 1);
    QVERIFY(!edit.Active());
    QCOMPARE(QDir(EditsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), edits_before);

    // The other user lets go while the dialog waits: the edit goes on.
    QVERIFY(
        edit.ExtractForEditing(id, u"locked.jpg"_s, false, editor, [&](const std::function<bool()> &retry) {
            ++asked;
            if (retry())
                return true;
            release();
            return retry();
        }));
    QCOMPARE(asked, 2);
    QVERIFY(edit.Active());
    QTRY_VERIFY_WITH_TIMEOUT(edit.EditEnded(), 20000);
    edit.Finish(false);
    if (other.IsOpen())
        other.CloseDatabase();
    QSqlDatabase::removeDatabase(u"locker"_s);
}

QTEST_MAIN(tst_doc_edit)
#include "tst_doc_edit.moc"
