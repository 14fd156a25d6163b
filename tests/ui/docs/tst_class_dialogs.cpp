// The class choosers "New document" (Tcust_nd) and "Document Type" (Tdoc_typs): the classes an installed
// application handles, each with the theme's icon or, when the theme has none, the built-in one; the
// defaults each showing starts with; OK refused without a name or a class.
#include "core/shell/lang.h"
#include "core/shell/paths.h"
#include "core/store/doc_create.h"
#include "support/xdg_apps.h"
#include "ui/docs/class_list.h"
#include "ui/docs/cust_nd_form.h"
#include "ui/docs/doc_typs_form.h"
#include "ui/shell/message_box.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kOdt = u"application/vnd.oasis.opendocument.text"_s;
const QString kOds = u"application/vnd.oasis.opendocument.spreadsheet"_s;

// An icon theme that has a text document icon (plain red) and nothing else.
void WriteTheme(const QString &root)
{
    const QString theme = root + u"/fqtest"_s;
    for (int side : {16, 32}) {
        const QString dir = theme + u"/%1x%1/mimetypes"_s.arg(side);
        QDir().mkpath(dir);
        QImage red(side, side, QImage::Format_ARGB32);
        red.fill(Qt::red);
        red.save(dir + u"/x-office-document.png"_s);
    }
    QFile index(theme + u"/index.theme"_s);
    if (!index.open(QIODevice::WriteOnly))
        qFatal("cannot write the theme");
    index.write("[Icon Theme]\nName=fqtest\nDirectories=16x16/mimetypes,32x32/mimetypes\n\n"
                "[16x16/mimetypes]\nSize=16\nContext=MimeTypes\nType=Fixed\n\n"
                "[32x32/mimetypes]\nSize=32\nContext=MimeTypes\nType=Fixed\n");
}

QImage ItemIcon(const xClassList *list, int row)
{
    return list->item(row)->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestClassDialogs : public QObject
{
    Q_OBJECT
    XdgApps *apps_ = nullptr;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        apps_ = new XdgApps;
        WriteTheme(apps_->Path(u"icons"_s));
        QIcon::setThemeSearchPaths({apps_->Path(u"icons"_s)});
        QIcon::setThemeName(u"fqtest"_s);
        MsgBox::SetUnattended(true);
    }
    void cleanupTestCase() { delete apps_; }

    void themeIconOrBuiltIn()
    {
        apps_->Add(u"fq-office"_s, {kOdt, kOds});
        Tdoc_typs chooser;
        chooser.Prepare();
        xClassList *list = chooser.ListBox1;
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), u"OpenDocument Text"_s);
        QCOMPARE(list->item(1)->text(), u"OpenDocument Spreadsheet"_s);
        QCOMPARE(list->currentRow(), 0);

        // The text document has the theme's icon; the spreadsheet's is missing there, so it is drawn.
        QCOMPARE(ItemIcon(list, 0).pixelColor(8, 8), QColor(Qt::red));
        const QImage built_in =
            DecodeIco(BuiltInClassIcons(DocClassByProgId(u"LibreOffice.CalcDocument.1"_s)).small)
                .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(ItemIcon(list, 1), built_in);
        // What Add... stores is what the list shows.
        list->setCurrentRow(1);
        QCOMPARE(DecodeIco(chooser.SelectedIcons().small).convertToFormat(QImage::Format_ARGB32), built_in);

        // OK without a selection keeps the dialog open; with one it closes with the class.
        list->clearSelection();
        chooser.Button1->click();
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
        MsgBox::QueueDialog([](QDialog *d) {
            auto *c = static_cast<Tdoc_typs *>(d);
            c->ListBox1->setCurrentRow(1);
            c->Button1->click();
            return d->result();
        });
        IconPair icons;
        const xDocClass *cls = ChooseDocumentClass(chooser, &icons);
        QVERIFY(cls);
        QCOMPARE(cls->progId, u"LibreOffice.CalcDocument.1"_s);
        QCOMPARE(DecodeIco(icons.small).convertToFormat(QImage::Format_ARGB32), built_in);
        apps_->Remove(u"fq-office"_s);
    }

    void newDocumentDialog()
    {
        apps_->Add(u"fq-office"_s, {kOds});
        Tcust_nd dialog;
        dialog.Edit1->setText(u"old"_s);
        dialog.Memo1->setPlainText(u"old notes"_s);
        dialog.Prepare();
        QCOMPARE(dialog.Edit1->text(), LangString(1014));
        QCOMPARE(dialog.Memo1->toPlainText(), QString());
        QCOMPARE(dialog.ListBox1->count(), 1);

        // An empty name keeps the dialog open.
        dialog.Edit1->clear();
        dialog.Button1->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        MsgBox::QueueDialog([](QDialog *d) {
            auto *c = static_cast<Tcust_nd *>(d);
            c->Edit1->setText(u"Budget"_s);
            c->Memo1->setPlainText(u"for May"_s);
            c->Button1->click();
            return d->result();
        });
        const xDocClass *cls = nullptr;
        QString name, notes;
        QVERIFY(AskNewDocumentClass(dialog, cls, name, notes));
        QCOMPARE(cls->progId, u"LibreOffice.CalcDocument.1"_s);
        QCOMPARE(name, u"Budget"_s);
        QCOMPARE(notes, u"for May"_s);

        // Nothing installed: the empty list says why, and OK creates nothing.
        apps_->Remove(u"fq-office"_s);
        dialog.Prepare();
        QCOMPARE(dialog.ListBox1->count(), 0);
        dialog.resize(400, 440);
        const QImage empty = dialog.ListBox1->viewport()->grab().toImage();
        const QRgb background = empty.pixel(empty.width() - 2, empty.height() - 2);
        bool text = false;
        for (int y = 0; y < empty.height() / 2 && !text; ++y)
            for (int x = 0; x < empty.width() && !text; ++x)
                text = empty.pixel(x, y) != background;
        QVERIFY2(text, "the empty list shows no explanation");
        MsgBox::QueueDialog([](QDialog *d) {
            static_cast<Tcust_nd *>(d)->Button1->click();
            return d->result();
        });
        QVERIFY(!AskNewDocumentClass(dialog, cls, name, notes));
    }
};

QTEST_MAIN(TestClassDialogs)
#include "tst_class_dialogs.moc"
