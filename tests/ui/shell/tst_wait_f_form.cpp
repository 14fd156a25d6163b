// Busy window and BusyScope: the hourglass and the window for the scope's lifetime, undone on an error too.
#include "ui/shell/wait_f_form.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;

class TestWaitF : public QObject
{
    Q_OBJECT
private slots:
    void window()
    {
        Twait_f w;
        QCOMPARE(w.objectName(), u"wait_f"_s);
        QCOMPARE(w.size(), QSize(191, 54));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.findChild<QLabel *>(u"Label1"_s)->text(), u"Please, wait..."_s);
    }

    void scope()
    {
        Twait_f w;
        {
            BusyScope busy(&w);
            QVERIFY(w.isVisible());
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            busy.Close(); // before an error is reported
            QVERIFY(!w.isVisible());
            QVERIFY(!QApplication::overrideCursor());
        }
        QVERIFY(!QApplication::overrideCursor()); // closing twice restores once

        try {
            BusyScope busy(&w);
            throw std::runtime_error("failed");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!w.isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TestWaitF)
#include "tst_wait_f_form.moc"
