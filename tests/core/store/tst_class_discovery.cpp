// Tests of which document classes a new document can be made of: only those whose MIME type an installed
// desktop application handles (an entry's MimeType= or a mimeapps.list association), in the class table's
// order; the legacy forms only while LibreOffice can make them.
#include "core/store/class_discovery.h"
#include "core/store/doc_templates.h"
#include "support/xdg_apps.h"

#include <QFile>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kOdt = u"application/vnd.oasis.opendocument.text"_s;
const QString kOds = u"application/vnd.oasis.opendocument.spreadsheet"_s;

QStringList Offered()
{
    QStringList progids;
    for (const xDocClass *c : FindInsertableClasses())
        progids.append(c->progId);
    return progids;
}

} // namespace

class tst_class_discovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void applicationMakesTheClassOffered()
    {
        XdgApps apps;
        QCOMPARE(Offered(), QStringList());
        QVERIFY(!ClassHasApplication(*DocClassByProgId(u"LibreOffice.WriterDocument.1"_s)));

        apps.Add(u"fq-writer"_s, {kOdt, u"text/plain"_s});
        QCOMPARE(Offered(), QStringList{u"LibreOffice.WriterDocument.1"_s});

        // A second application adds its types; the order is the class table's.
        apps.Add(u"fq-calc"_s,
                 {kOds, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s});
        QCOMPARE(Offered(), (QStringList{u"Excel.Sheet.12"_s, u"LibreOffice.WriterDocument.1"_s,
                                         u"LibreOffice.CalcDocument.1"_s}));

        // Uninstalled again: no longer offered.
        apps.Remove(u"fq-writer"_s);
        apps.Remove(u"fq-calc"_s);
        QCOMPARE(Offered(), QStringList());
    }

    void entriesThatDoNotCount()
    {
        XdgApps apps;
        apps.Add(u"fq-hidden"_s, {kOdt}, u"true %f"_s, u"Hidden=true\n"_s);
        apps.Add(u"fq-nodisplay"_s, {kOdt}, u"true %f"_s, u"NoDisplay=true\n"_s);
        apps.Add(u"fq-noexec"_s, {kOdt}, QString());
        QCOMPARE(Offered(), QStringList());
    }

    void associationOffersTheClass()
    {
        // A default application named in mimeapps.list counts even when its entry lists no types.
        XdgApps apps;
        apps.Add(u"fq-editor"_s, {});
        QDir().mkpath(apps.Path(u"config"_s));
        QFile list(apps.Path(u"config/mimeapps.list"_s));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\napplication/rtf=fq-editor.desktop\n");
        list.close();
        QCOMPARE(Offered(), QStringList{u"Word.RTF.8"_s});
    }

    void legacyFormsNeedLibreOffice()
    {
        XdgApps apps;
        apps.Add(u"fq-word"_s, {u"application/msword"_s});
        QDir(TemplateCacheDir()).removeRecursively();
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        const QStringList without = Offered();
        qputenv("PATH", path);
        QCOMPARE(without, QStringList());
        if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty())
            return;
        QCOMPARE(Offered(), QStringList{u"Word.Document.8"_s});
    }
};

QTEST_GUILESS_MAIN(tst_class_discovery)
#include "tst_class_discovery.moc"
