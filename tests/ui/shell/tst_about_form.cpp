// The About box shows the build's version: the CMake project version, the same that folioquell-cli --version
// prints and the package carries.
#include "core/shell/paths.h"
#include "ui/shell/about_form.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAboutForm : public QObject
{
    Q_OBJECT
private slots:
    void showsTheProjectVersion()
    {
        InitApplicationIdentity();
        const QString version = QCoreApplication::applicationVersion();
        QVERIFY(!version.isEmpty());
        QCOMPARE(version, QStringLiteral(FOLIOQUELL_VERSION));

        TAbout about;
        QCOMPARE(about.objectName(), u"About"_s);
        QStringList texts;
        for (const QLabel *label : about.findChildren<QLabel *>())
            texts.append(label->text());
        QVERIFY2(texts.contains(u"Version "_s + version), qPrintable(texts.join(u" | "_s)));
    }
};

QTEST_MAIN(TestAboutForm)
#include "tst_about_form.moc"
