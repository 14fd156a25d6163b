// Widget tests of the database dialogs Tdb_info (figures and texts) and Tdb_crushed (message and the
// four ways on).
#include "ui/db/db_crushed_form.h"
#include "ui/db/db_info_form.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each slot builds its own dialog, so no state carries from one test to the next; crushedButtons
// runs once for each row that crushedButtons_data adds.
class tst_db_dialogs_form : public QObject
{
    Q_OBJECT

private slots:
    void infoShowsFigures();
    void crushedButtons_data();
    void crushedButtons();
};

void tst_db_dialogs_form::infoShowsFigures()
{
    QLocale::setDefault(QLocale::c()); // sizes are written in the user's locale
    Tdb_info dialog;
    QCOMPARE(dialog.windowTitle(), u"Database Information"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"Label1"_s)->text(), u"Database location:"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"Label2"_s)->text(), u"Database size:"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"Label3"_s)->text(), u"Total Documents:"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"Label4"_s)->text(), u"Total Folders:"_s);
    QCOMPARE(dialog.findChild<QPushButton *>(u"Button1"_s)->text(), u"Close"_s);

    xDbInfo info;
    info.location = u"/home/u/db"_s;
    // The expected text "4.0 kB (4096 bytes)" below fixes both the unit step and the one-decimal
    // rounding for this size, so a change to either shows up here.
    info.size = 4096;
    // A count of zero must still show as "0", not as an empty label.
    info.documents = 0;
    info.folders = 3;
    dialog.SetInfo(info);
    dialog.show();
    QCOMPARE(dialog.findChild<QLabel *>(u"db_location"_s)->text(), u"/home/u/db"_s);
    // Readable units first, the exact bytes beside them.
    QCOMPARE(dialog.findChild<QLabel *>(u"db_size"_s)->text(), u"4.0 kB (4096 bytes)"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"total_docs"_s)->text(), u"0"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"total_folders"_s)->text(), u"3"_s);
    // A negative size stands for a size that could not be found, and the label then reads
    // "Unknown" instead of a figure.
    info.size = -1;
    dialog.SetInfo(info);
    QCOMPARE(dialog.findChild<QLabel *>(u"db_size"_s)->text(), u"Unknown"_s);
    // A long location is shown whole, wrapped inside the dialog.
    info.location = u"/home/u"_s + QString(u"/a-folder-with-a-long-name"_s).repeated(12);
    dialog.SetInfo(info);
    auto *location = dialog.findChild<QLabel *>(u"db_location"_s);
    QCOMPARE(location->text(), info.location);
    // The location is about 300 characters long, yet the dialog must stay under 700 pixels wide
    // and keep the label inside it.
    QVERIFY(dialog.width() < 700);
    QVERIFY(location->geometry().right() < dialog.width());
    // QTRY_VERIFY polls because the label's height settles only after the layout runs; three line
    // spacings prove the text wrapped.
    QTRY_VERIFY(location->height() >= 3 * location->fontMetrics().lineSpacing());
    dialog.findChild<QPushButton *>(u"Button1"_s)->click();
    QVERIFY(!dialog.isVisible());
}

// Columns: the button clicked, what on_restore returns, the log the callbacks must leave, and
// whether the click hides the dialog.
void tst_db_dialogs_form::crushedButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("called");
    QTest::addColumn<bool>("closes");
    QTest::newRow("open") << u"Button1"_s << false << u"open"_s << true;
    QTest::newRow("create") << u"Button2"_s << false << u"create"_s << true;
    QTest::newRow("restore done") << u"Button3"_s << true << u"restore"_s << true;
    // When on_restore returns false, the dialog stays open so the user can pick another way on.
    QTest::newRow("restore cancelled") << u"Button3"_s << false << u"restore"_s << false;
    // Close calls no callback, so the log stays empty.
    QTest::newRow("close") << u"Button4"_s << false << QString() << true;
}

void tst_db_dialogs_form::crushedButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, restored);
    QFETCH(QString, called);
    QFETCH(bool, closes);
    Tdb_crushed dialog;
    QCOMPARE(dialog.windowTitle(), u"Exception"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"Label1"_s)->text(), u"The document database can't be opened"_s);
    dialog.SetMessage(u"There is no document database"_s);
    auto *memo = dialog.findChild<QPlainTextEdit *>(u"Memo1"_s);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->toPlainText(), u"There is no document database"_s);

    QString log;
    // Each callback appends its own word, so the log shows which one ran; a double call would
    // leave the word twice and fail the compare.
    dialog.on_open_existing = [&] { log += u"open"_s; };
    dialog.on_create_new = [&] { log += u"create"_s; };
    dialog.on_restore = [&] {
        log += u"restore"_s;
        return restored;
    };
    dialog.show();
    dialog.findChild<QPushButton *>(button)->click();
    QCOMPARE(log, called);
    QCOMPARE(dialog.isVisible(), !closes);
}

QTEST_MAIN(tst_db_dialogs_form)
#include "tst_db_dialogs_form.moc"
