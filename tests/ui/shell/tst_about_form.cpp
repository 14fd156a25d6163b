// The About box shows the build's version (the CMake project version, the same that folioquell-cli --version
// prints and the package carries), and Qt and the libraries in use with their versions.
#include "core/shell/paths.h"
#include "ui/shell/about_form.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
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

    void namesTheLibraries()
    {
        TAbout about;
        const auto *libraries = about.findChild<QPlainTextEdit *>(u"Libraries"_s);
        QVERIFY(libraries);
        const QStringList lines = libraries->toPlainText().split(u'\n');
        QCOMPARE(lines.first(), u"Qt "_s + QString::fromLatin1(qVersion()));
        for (const QString &name :
             {u"SQLite"_s, u"Poppler"_s, u"libzip"_s, u"libgsf"_s, u"bzip2"_s, u"ImageMagick"_s,
              u"Tesseract"_s, u"SANE"_s, u"libdeflate"_s, u"libmspack"_s})
            QVERIFY2(libraries->toPlainText().contains(name + u' '), qPrintable(name));
        // Every library with a version number.
        static const QRegularExpression numbered(u"^\\S+ \\d+(\\.\\d+)+"_s);
        for (const QString &line : lines)
            QVERIFY2(numbered.match(line).hasMatch(), qPrintable(line));
    }
};

QTEST_MAIN(TestAboutForm)
#include "tst_about_form.moc"
