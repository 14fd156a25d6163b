// Widget test of the lock wait dialog Twait_rec: it retries every 500 ms and closes with OK by itself
// once another connection releases the record, or with Cancel when the user gives up.
#include "core/db/pvx_dataset.h"
#include "core/db/schema.h"
#include "ui/db/wait_rec_form.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_wait_rec_form : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void texts();
    void closesWithOkWhenReleased();
    void cancelGivesUp();
};

void tst_wait_rec_form::texts()
{
    Twait_rec dialog;
    QCOMPARE(dialog.objectName(), u"wait_rec"_s);
    QCOMPARE(dialog.windowTitle(), u"Waiting..."_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"Label1"_s)->text(),
             u"Record locked by another user. Waiting for release..."_s);
    QCOMPARE(dialog.findChild<QPushButton *>(u"Button1"_s)->text(), u"Cancel"_s);
    QCOMPARE(dialog.Timer()->interval(), 500);
}

void tst_wait_rec_form::closesWithOkWhenReleased()
{
    const QString dir = scratch_.filePath(u"db"_s);
    CreateDatabase(dir, DataSourceType::Local);
    xPVXDataSet mine(DataSourceType::Local), other(DataSourceType::Local);
    mine.SetDatabaseName(dir);
    other.SetConnection(xDbLink::LocalPrivate(dir)); // another user of the same file
    for (xPVXDataSet *ds : {&mine, &other}) {
        ds->SetSQL(u"select * from doc_typs"_s);
        ds->Open();
    }
    other.Edit();
    QVERIFY(!TryEdit(mine));

    int attempts = 0;
    Twait_rec dialog;
    dialog.SetRetry([&] {
        ++attempts;
        return TryEdit(mine);
    });
    QTimer::singleShot(1200, &dialog, [&] { other.Cancel(); });
    QTimer::singleShot(20000, &dialog, [&] { dialog.reject(); }); // safety net only
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(attempts >= 2);
    QCOMPARE(mine.state(), xPVXDataSet::State::Edit); // the caller goes on with the row in edit state
    QVERIFY(!dialog.Timer()->isActive());
    mine.Cancel();
}

void tst_wait_rec_form::cancelGivesUp()
{
    int attempts = 0;
    Twait_rec dialog;
    dialog.SetRetry([&] {
        ++attempts;
        return false;
    });
    QTimer::singleShot(1100, &dialog, [&] { dialog.findChild<QPushButton *>(u"Button1"_s)->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(attempts >= 1);
    QVERIFY(!dialog.Timer()->isActive());
    QVERIFY(dialog.ErrorMessage().isEmpty());

    // Another error than a lock ends the wait with its message.
    dialog.SetRetry([]() -> bool { throw xError(u"connection lost"_s); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(dialog.ErrorMessage(), u"connection lost"_s);
}

QTEST_MAIN(tst_wait_rec_form)
#include "tst_wait_rec_form.moc"
