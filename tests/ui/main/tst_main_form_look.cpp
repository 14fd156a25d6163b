// The main window's look: an icon for every command from the built-in set when no icon theme is installed
// (disabled ones greyed, sharp at twice the scale, light ones in a dark palette), pane captions readable in
// light and dark palettes, the folder tree on the palette's base, the first start's place and size, the
// toolbar's menu of hidden buttons, and the newer document types offered to an older database once.
#include "core/db/db_link.h"
#include "core/db/schema.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/main_window_fixture.h"
#include "ui/folders/folder_tree.h"
#include "ui/main/pane_widgets.h"
#include "ui/shell/message_box.h"
#include "ui/shell/readable_colors.h"
#include "ui/shell/theme_icons.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// The average lightness and colourfulness of the opaque pixels of a picture.
struct Tone
{
    double lightness = 0;
    double saturation = 0;
    int pixels = 0;
};

Tone ToneOf(const QImage &image)
{
    Tone t;
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            t.lightness += c.lightnessF();
            t.saturation += c.hslSaturationF();
            ++t.pixels;
        }
    if (t.pixels > 0) {
        t.lightness /= t.pixels;
        t.saturation /= t.pixels;
    }
    return t;
}

QPalette DarkPalette()
{
    QPalette p(QColor(45, 47, 51));
    p.setColor(QPalette::WindowText, QColor(232, 232, 232));
    p.setColor(QPalette::Text, QColor(232, 232, 232));
    p.setColor(QPalette::Base, QColor(32, 34, 37));
    p.setColor(QPalette::ButtonText, QColor(232, 232, 232));
    return p;
}

} // namespace

class TestMainFormLook : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    QTemporaryDir themes_;
    xRegValues settings_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        MsgBox::SetUnattended(true);
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        // A desktop whose theme has none of the program's icons, already read before the program's first icon
        // (the window icon is looked up first).
        QDir(themes_.path()).mkpath(u"hicolor"_s);
        QFile index(themes_.filePath(u"hicolor/index.theme"_s));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=\n");
        index.close();
        QIcon::setThemeSearchPaths({themes_.path(), u":/icons"_s}); // Qt names its resource folder itself
        QIcon::setThemeName(u"hicolor"_s);
        QVERIFY(QIcon::fromTheme(u"document-new"_s).isNull());
    }
    void cleanup()
    {
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
    }

    void everyCommandHasAnIcon();
    void iconsStatesAndScale();
    void folderImages();
    void darkPaletteIcons();
    void captionContrast_data();
    void captionContrast();
    void panesReadable();
    void firstStartPlacement();
    void overflowMenu();
    void newTypesOfferedOnce();
};

void TestMainFormLook::everyCommandHasAnIcon()
{
    // The offscreen platform names no icon theme: what shows is the built-in set.
    QMainWindow host;
    xMainActions a(&host);
    for (QToolButton *b : host.findChildren<QToolButton *>()) {
        if (b->objectName().startsWith(u"qt_"_s) || b->parent() != a.ToolBar1)
            continue;
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        QVERIFY2(!b->icon().pixmap(22, 22).isNull(), qPrintable(b->objectName()));
    }
    // Every item of every menu, but the check-mark toggles and the quick documents' separator.
    const QList<QAction *> toggles = {a.ButtonCaptions1, a.DocumentPreview1, a.SortbyName1};
    QList<QMenu *> menus = {a.fold_menu, a.PopupMenu1, a.PopupMenu2};
    for (QAction *m : host.menuBar()->actions())
        menus.append(m->menu());
    for (int i = 0; i < menus.size(); ++i)
        for (QAction *item : menus[i]->actions()) {
            if (item->menu())
                menus.append(item->menu());
            if (item->isSeparator() || toggles.contains(item))
                continue;
            QVERIFY2(!item->icon().isNull(), qPrintable(item->objectName()));
        }
    // What the toolbar showed wrongly without a theme: a scanner for Scan, a printer's page for Print.
    QCOMPARE(a.SpeedButton9->icon().name(), u"document-scan"_s);
    QCOMPARE(a.SpeedButton8->icon().name(), u"document-print"_s);
    QCOMPARE(a.SpeedButton5->icon().name(), u"edit-paste"_s);
    QCOMPARE(a.SpeedButton1->icon().name(), u"document-edit"_s);
}

void TestMainFormLook::iconsStatesAndScale()
{
    const QIcon paste = ThemeIcon(u"edit-paste"_s);
    QVERIFY(!paste.isNull());
    // Disabled is drawn lighter and without colour: it looks disabled, the enabled one does not.
    const Tone normal = ToneOf(paste.pixmap(QSize(22, 22), QIcon::Normal).toImage());
    const Tone disabled = ToneOf(paste.pixmap(QSize(22, 22), QIcon::Disabled).toImage());
    QVERIFY(normal.pixels > 20);
    QVERIFY2(disabled.lightness > normal.lightness + 0.15,
             qPrintable(u"%1 / %2"_s.arg(disabled.lightness).arg(normal.lightness)));
    // Drawn from the vector at the pixel ratio: a 22-pixel icon at scale 2 has 44 pixels a side.
    const QPixmap sharp = paste.pixmap(QSize(22, 22), 2.0);
    QCOMPARE(sharp.size(), QSize(44, 44));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    for (const QString &name :
         {DocumentKindIconName(DocumentKind::Ole), DocumentKindIconName(DocumentKind::Image),
          DocumentKindIconName(DocumentKind::Pdf)}) {
        QVERIFY2(!ThemeIcon(name).isNull(), qPrintable(name));
        QCOMPARE(ThemeIcon(name).pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
    }
}

void TestMainFormLook::folderImages()
{
    // Plain, protected by another password, protected by the current one, and the root: each its own.
    for (int image : {0, 2, 4, kRootNodeImage}) {
        const QIcon icon = FolderImage(image);
        QVERIFY(!icon.isNull());
        const QImage a = icon.pixmap(16, 16).toImage();
        for (int other : {0, 2, 4, kRootNodeImage})
            if (other != image)
                QVERIFY2(a != FolderImage(other).pixmap(16, 16).toImage(),
                         qPrintable(u"%1 %2"_s.arg(image).arg(other)));
    }
    // The current folder shows open.
    QTreeWidget tree;
    auto *node = new QTreeWidgetItem(&tree);
    SetFolderNodeImage(node, 0);
    const QIcon icon = node->icon(0);
    QVERIFY(icon.pixmap(16, 16, QIcon::Normal).toImage() != icon.pixmap(16, 16, QIcon::Selected).toImage());
    QCOMPARE(icon.pixmap(QSize(16, 16), 2.0, QIcon::Selected).size(), QSize(32, 32));
    // Painted at twice the scale, as an item view paints it, a node shows the same drawing in more pixels
    // (not the larger icon's different design).
    QImage painted(32, 32, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(2.0);
    painted.fill(Qt::transparent);
    {
        QPainter p(&painted);
        icon.paint(&p, QRect(0, 0, 16, 16));
    }
    QImage wanted =
        icon.pixmap(QSize(16, 16), 2.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(1.0);
    wanted.setDevicePixelRatio(1.0);
    QCOMPARE(painted, wanted);
}

void TestMainFormLook::darkPaletteIcons()
{
    const QPalette light = QApplication::palette();
    const double light_tone = ToneOf(ThemeIcon(u"document-new"_s).pixmap(22, 22).toImage()).lightness;
    QApplication::setPalette(DarkPalette());
    InstallIconFallbacks();
    const double dark_tone = ToneOf(ThemeIcon(u"document-new"_s).pixmap(22, 22).toImage()).lightness;
    QApplication::setPalette(light);
    InstallIconFallbacks();
    // The monochrome drawings turn light on a dark window.
    QVERIFY2(light_tone < 0.4 && dark_tone > 0.7, qPrintable(u"%1 / %2"_s.arg(light_tone).arg(dark_tone)));
}

void TestMainFormLook::captionContrast_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("Fusion") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << DarkPalette();
    QPalette faint = QApplication::style()->standardPalette();
    faint.setColor(QPalette::WindowText, QColor(150, 150, 150));
    QTest::newRow("faint text") << faint;
    QPalette flat = DarkPalette();
    flat.setColor(QPalette::Mid, flat.color(QPalette::Window));
    QTest::newRow("no mid colour") << flat;
}

void TestMainFormLook::captionContrast()
{
    QFETCH(QPalette, palette);
    const xCaptionColors c = CaptionColors(palette);
    QVERIFY2(ContrastRatio(c.background, c.text) >= 4.5,
             qPrintable(u"%1"_s.arg(ContrastRatio(c.background, c.text))));
    QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(ContrastRatio(Qt::red, Qt::red), 1.0);
}

void TestMainFormLook::panesReadable()
{
    auto form = NewMainWindow(settings_, scratch_.filePath(u"panes"_s));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (const QPalette &palette : {QApplication::style()->standardPalette(), DarkPalette()}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        for (const char *name : {"Label2", "Label3", "Label4", "Label5"}) {
            auto *caption = form->findChild<QLabel *>(QLatin1String(name));
            QVERIFY(caption);
            const QPalette p = caption->palette();
            QVERIFY2(ContrastRatio(p.color(caption->backgroundRole()), p.color(caption->foregroundRole())) >=
                         4.5,
                     name);
        }
        // The tree is drawn on the palette's own base (no tooltip colour under light text).
        QCOMPARE(form->folders().TreeView1->palette().color(QPalette::Base), palette.color(QPalette::Base));
        // The toolbar's monochrome icons follow the palette: dark on light, light on dark.
        const double tone =
            ToneOf(form->actions().SpeedButton3->icon().pixmap(QSize(22, 22), 1.0).toImage()).lightness;
        QVERIFY2(IsDarkPalette(palette) ? tone > 0.7 : tone < 0.4, qPrintable(QString::number(tone)));
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TestMainFormLook::firstStartPlacement()
{
    // No settings file at all: nothing of the layout is stored.
    QFile::remove(xRegValues::DefaultFilePath());
    xRegValues settings;
    settings.Load();
    QVERIFY(!settings.IsStored(u"win_right"_s));
    Tmain_form form(settings);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect avail = form.screen()->availableGeometry();
    QVERIFY(avail.contains(form.geometry()));
    // Centred, and larger than the stored defaults where the screen allows it.
    QVERIFY(qAbs(form.geometry().center().x() - avail.center().x()) <= 1);
    QVERIFY(qAbs(form.geometry().center().y() - avail.center().y()) <= 1);
    QVERIFY(form.width() >= std::min(1000, int(avail.width() * 0.92)));
    QVERIFY(form.height() >= std::min(700, int(avail.height() * 0.92)) - 1);
    // The list gets room above the preview.
    QCOMPARE(FirstPaneSize(form.Splitter2), Tmain_form::kFirstStartListHeight);
    // Every toolbar button shows when the toolbar fits the screen.
    if (form.actions().ToolBar1->sizeHint().width() <= form.width())
        for (QToolButton *b : {form.actions().NewFolder, form.actions().SpeedListButton1})
            QVERIFY(b->isVisible());

    // A stored layout is used as it is.
    xRegValues stored;
    stored.Load();
    stored.Set(u"win_left"_s, 10);
    stored.Set(u"win_top"_s, 20);
    QVERIFY(stored.Save());
    stored.Load();
    QVERIFY(stored.IsStored(u"win_left"_s));
    Tmain_form again(stored);
    QCOMPARE(again.pos(), QPoint(10, 20));
    QCOMPARE(again.size(), QSize(640 - 10, 480 - 20)); // to the stored default right and bottom edges
    QFile::remove(xRegValues::DefaultFilePath());
}

void TestMainFormLook::overflowMenu()
{
    auto form = NewMainWindow(settings_, scratch_.filePath(u"overflow"_s));
    form->resize(380, 400);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    xMainActions &a = form->actions();
    auto *arrow = a.ToolBar1->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
    QVERIFY(arrow);
    QTRY_VERIFY(arrow->isVisible());
    QVERIFY(!a.SpeedListButton1->isVisible());
    QMenu *menu = a.ToolBar1Overflow;
    QVERIFY(menu);
    // A click on the arrow opens the menu; the arrow stays enabled though Qt's own menu would be empty.
    QTRY_VERIFY(arrow->isEnabled());
    QTest::mouseClick(arrow, Qt::LeftButton);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    // The hidden buttons, in their order, each as its caption; the visible ones are not there.
    QStringList hidden, listed;
    for (QAction *item : a.ToolBar1->actions())
        if (auto *b = qobject_cast<QToolButton *>(a.ToolBar1->widgetForAction(item)); b && !b->isVisible())
            hidden.append(b->text());
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            listed.append(item->text());
    QVERIFY(!hidden.isEmpty());
    QCOMPARE(listed, hidden);
    QVERIFY(!listed.contains(a.NewFolder->text()));
    // An item does what its button does, and is enabled as the button is; "Views" brings its menu along.
    QAction *views = nullptr, *search = nullptr;
    for (QAction *item : menu->actions()) {
        if (item->text() == a.SpeedListButton1->text())
            views = item;
        if (item->text() == a.SpeedButton3->text())
            search = item;
    }
    QVERIFY(views && views->menu() && search);
    QCOMPARE(search->isEnabled(), a.SpeedButton3->isEnabled());
    QVERIFY(views->menu()->actions().contains(a.Details1));
    const int style = form->docs().ViewStyle();
    views->menu()->actions().first()->trigger();
    QCOMPARE(form->docs().ViewStyle(), (style + 1) % 4);
    // Shown again, the menu is made afresh.
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size() - int(std::count_if(menu->actions().cbegin(), menu->actions().cend(),
                                                        [](QAction *i) { return i->isSeparator(); })),
             listed.size());
}

void TestMainFormLook::newTypesOfferedOnce()
{
    // A database of the original fifteen types.
    const QString dir = scratch_.filePath(u"old"_s);
    auto form = NewMainWindow(settings_, dir);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto drop = [&] {
        form->workspace().db().Link()->Exec(
            u"delete from doc_typs where doc_ext in ('.DOCX', '.XLSX', "
            u"'.PPTX', '.ODT', '.ODS', '.ODP', '.RTF', '.TXT', '.JPEG', '.TIFF')"_s);
    };
    drop();
    const auto count = [&] {
        QSqlQuery q = form->workspace().db().Link()->Exec(u"select count(*) from doc_typs"_s);
        return q.next() ? q.value(0).toInt() : -1;
    };
    QCOMPARE(count(), kOriginalDocumentTypes);

    // Declined: nothing is added, and the next opening does not ask again.
    MsgBox::ClearHooks();
    MsgBox::SetUnattended(true);
    MsgBox::QueueAnswer(QMessageBox::No);
    form->OpenDatabase();
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QVERIFY(MsgBox::Recorded().first().text.contains(u".DOCX, .XLSX"_s));
    QCOMPARE(count(), kOriginalDocumentTypes);
    form->OpenDatabase();
    QCOMPARE(MsgBox::Recorded().size(), 1);

    // Another database is asked on its own; agreed, its types are added and the import dialog offers them.
    settings_.Set(u"doc_types_asked"_s, QString());
    MsgBox::QueueAnswer(QMessageBox::Yes);
    form->OpenDatabase();
    QCOMPARE(MsgBox::Recorded().size(), 2);
    QCOMPARE(count(), int(DefaultDocumentTypes().size()));
    QVERIFY(form->workspace().ImportFilters().value(1).contains(u"*.docx"_s));
    QVERIFY(form->workspace().ImportFilters().contains(u"OpenDocument Texts (*.odt)"_s));
    // A complete database is never asked.
    settings_.Set(u"doc_types_asked"_s, QString());
    form->OpenDatabase();
    QCOMPARE(MsgBox::Recorded().size(), 2);
}

QTEST_MAIN(TestMainFormLook)
#include "tst_main_form_look.moc"
