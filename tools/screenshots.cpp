// Pictures of the program for docs/: the main window in each view (also in a dark palette and at twice the
// scale), the toolbar's menu of hidden buttons, the dialogs, and printed pages rendered from their PDF.
// scripts/screenshots.sh runs it on a virtual X screen; it works on a database of its own in a scratch
// folder.
#include "core/db/db_link.h"
#include "core/db/folder_ops.h"
#include "core/db/schema.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/store/office_convert.h"
#include "core/store/office_pdf.h"
#include "support/office_fixtures.h"
#include "ui/db/db_info_form.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/main/app_windows.h"
#include "ui/main/doc_list_pane.h"
#include "ui/main/folder_pane.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_form.h"
#include "ui/main/preview_pane.h"
#include "ui/main/workspace.h"
#include "ui/search/search_form.h"
#include "ui/shell/message_box.h"
#include "ui/shell/theme_icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace {

// The output folder from --out, set once in main before any picture is saved.
QString g_out;

// Pumps events in 20 ms slices for ms milliseconds, so layouts, repaints and timers run before a
// grab. It waits a fixed time, not for any condition, so slow work may need a longer ms.
void Settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Writes name.png into g_out. On success it prints the path on stdout; on failure it reports to
// stderr and carries on. A null pixmap, as PdfPage returns on failure, ends up on the error path.
void Save(const QPixmap &picture, const QString &name)
{
    const QString path = QDir(g_out).filePath(name + u".png"_s);
    if (!picture.save(path))
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Grabs only the widget's own rendering, after events settle.
void SaveWidget(QWidget *w, const QString &name)
{
    Settle();
    Save(w->grab(), name);
}

// The whole screen around a widget (popup menus are windows of their own).
void SaveScreenArea(const QRect &area, const QString &name)
{
    // Window 0 with screen coordinates grabs that rectangle of the whole screen, so separate popup
    // windows are included.
    Settle();
    QScreen *screen = QGuiApplication::primaryScreen();
    Save(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()), name);
}

// Used together with the Fusion style under --dark. The loop at the end gives disabled text roles
// a grey so they stay readable on dark backgrounds.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(45, 47, 51), base(32, 34, 37), text(232, 232, 232), mid(90, 92, 96);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(60, 63, 68));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(55, 58, 62));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(75, 78, 82));
    p.setColor(QPalette::Midlight, QColor(65, 68, 72));
    p.setColor(QPalette::Mid, mid);
    p.setColor(QPalette::Dark, QColor(25, 26, 28));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    p.setColor(QPalette::HighlightedText, QColor(20, 20, 20));
    p.setColor(QPalette::Link, QColor(90, 170, 240));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(125, 125, 125));
    return p;
}

// A picture that looks like a holiday photo: sky, sun, hills and a lake.
QImage Photo(int w, int h)
{
    // Every coordinate is a fraction of w or h, so any size draws the same scene. The sun's radius
    // and the corner marks scale with h alone.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(230, 200, 160));
    p.fillRect(img.rect(), sky);
    p.setBrush(QColor(255, 220, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.72, h * 0.3), h * 0.08, h * 0.08);
    QPainterPath hills;
    hills.moveTo(0, h * 0.6);
    hills.cubicTo(w * 0.25, h * 0.38, w * 0.45, h * 0.55, w * 0.6, h * 0.48);
    hills.cubicTo(w * 0.75, h * 0.42, w * 0.9, h * 0.55, w, h * 0.5);
    hills.lineTo(w, h);
    hills.lineTo(0, h);
    p.setBrush(QColor(60, 110, 70));
    p.drawPath(hills);
    QLinearGradient lake(0, h * 0.65, 0, h);
    lake.setColorAt(0, QColor(60, 120, 170));
    lake.setColorAt(1, QColor(20, 50, 90));
    p.setBrush(lake);
    p.drawRect(QRectF(0, h * 0.66, w, h * 0.34));
    // Corner marks: a page that shows all four printed the whole photo.
    p.setBrush(QColor(220, 40, 40));
    // The mark size: a 3000×2000 photo gets 100-pixel squares in each corner.
    const qreal m = h * 0.05;
    for (const QPointF &c : {QPointF(0, 0), QPointF(w - m, 0), QPointF(0, h - m), QPointF(w - m, h - m)})
        p.drawRect(QRectF(c, QSizeF(m, m)));
    return img;
}

// Any open or short-write failure ends the whole run through qFatal. The path is returned so calls
// can nest inside other expressions.
QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("screenshots: cannot write %s", qPrintable(path));
    return path;
}

QString MakePdf(const QString &path)
{
    QPdfWriter w(path);
    w.setTitle(u"Invoice 2024-117"_s);
    QPainter p(&w);
    QFont f = p.font();
    f.setPointSize(20);
    p.setFont(f);
    p.drawText(600, 1000, u"Invoice 2024-117"_s);
    f.setPointSize(11);
    p.setFont(f);
    const QStringList lines{u"Lakeside Cottages Ltd."_s, u"Two nights, 16 and 17 August 2024"_s,
                            u"Breakfast included"_s, u"Total: 318.00 EUR"_s};
    int y = 1600;
    for (const QString &line : lines) {
        p.drawText(600, y, line);
        y += 400;
    }
    return path;
}

// Renders page `page` of a PDF file at dpi to a picture with a thin frame, as a printed sheet.
QPixmap PdfPage(const QString &pdf, int page, double dpi)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
    // Returns an empty pixmap when loading fails or the page index is past the end.
    if (!doc || doc->numPages() <= page)
        return {};
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    QImage img = doc->page(page)->renderToImage(dpi, dpi);
    QPainter p(&img);
    p.setPen(QColor(160, 160, 160));
    // adjusted(0, 0, -1, -1) keeps the one-pixel frame inside the image; the unadjusted rect's
    // right and bottom edges fall one pixel outside.
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    return QPixmap::fromImage(img);
}

// A Word document as LibreOffice writes it, made from a letter in RTF; an RTF file where LibreOffice is
// missing (the program shows such a document as a card).
QString MakeLetter(const QString &dir)
{
    const QString rtf =
        WriteFile(dir + u"/Letter to the landlord.rtf"_s,
                  "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss DejaVu Sans;}\\f0\\fs24\\pard\\sa240 "
                  "Anna Berg\\line 12 Mill Lane\\line Oxford\\par\\sa240 16 September 2024\\par "
                  "Dear Mr Hartley,\\par thank you for the lovely stay at the cottage by the lake. We "
                  "left the keys in the box by the door, as agreed, and the boat is back at the jetty."
                  "\\par Kind regards,\\par Anna\\par}");
    // Without soffice on the path, the RTF file is the result.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        return rtf;
    QProcess p;
    // Gives soffice its own profile under dir, which is removed once the conversion finishes.
    p.start(soffice, {u"-env:UserInstallation=file://"_s + dir + u"/lo-profile"_s, u"--headless"_s,
                      u"--convert-to"_s, u"docx"_s, u"--outdir"_s, dir, rtf});
    // Waits at most 120 seconds for the conversion.
    p.waitForFinished(120000);
    QDir(dir + u"/lo-profile"_s).removeRecursively();
    const QString docx = dir + u"/Letter to the landlord.docx"_s;
    QFile::remove(rtf);
    return QFile::exists(docx) ? docx : rtf;
}

// Document ids returned by AddDocumentFromFile and the id of the folder holding them; each stays 0
// when not set.
struct Content
{
    int photo = 0, pdf = 0, docx = 0, panorama = 0;
    int folder = 0;
};

Content FillDatabase(Tmain_form &form, const QString &files)
{
    Content c;
    xDocDatabase &db = form.workspace().db();
    // A parent of -1 makes a top-level folder. The returned ids serve as parents for the
    // subfolders.
    const int letters = CreateFolderRecord(db, -1, u"Letters"_s);
    c.folder = CreateFolderRecord(db, -1, u"Holiday 2024"_s);
    CreateFolderRecord(db, -1, u"Invoices"_s);
    CreateFolderRecord(db, letters, u"Landlord"_s);
    CreateFolderRecord(db, letters, u"Insurance"_s);
    CreateFolderRecord(db, c.folder, u"Receipts"_s);
    // Reloads the tree so it shows the folders just created.
    form.LoadFolderTree();

    const QString photo = files + u"/Evening at the lake, the boats coming home.jpg"_s;
    Photo(3000, 2000).save(photo, "JPEG", 88);
    const QString panorama = files + u"/IMG_20240817_141503_panorama_of_the_old_harbour.jpg"_s;
    Photo(2400, 800).save(panorama, "JPEG", 85);
    const QString logo = files + u"/Cottage logo.png"_s;
    Photo(160, 160).save(logo, "PNG");
    const QString pdf = MakePdf(files + u"/Invoice 2024-117.pdf"_s);
    const QString docx = MakeLetter(files);
    const QString xlsx =
        WriteFile(files + u"/Holiday budget.xlsx"_s,
                  fq_office::Xlsx({{{u"A1"_s, u"Cottage"_s}, {u"B1"_s, u"318"_s}, {u"A2"_s, u"Ferry"_s}}}));
    const QString notes = WriteFile(files + u"/Packing list.txt"_s, "Boots\nRain coat\nMap\n");

    // All seven files go into the holiday folder. Only the ids the shots need are kept.
    c.photo = form.AddDocumentFromFile(photo, u"Taken from the jetty."_s, c.folder);
    c.panorama = form.AddDocumentFromFile(panorama, QString(), c.folder);
    form.AddDocumentFromFile(logo, QString(), c.folder);
    c.pdf = form.AddDocumentFromFile(pdf, QString(), c.folder);
    c.docx = form.AddDocumentFromFile(docx, QString(), c.folder);
    form.AddDocumentFromFile(xlsx, QString(), c.folder);
    form.AddDocumentFromFile(notes, QString(), c.folder);
    // Selecting the holiday folder makes the document list show the new documents before any
    // picture is taken.
    form.folders().TreeView1->setCurrentItem(FindFolderNode(form.folders().TreeView1, c.folder));
    Settle();
    return c;
}

void MainWindowShots(Tmain_form &form, const Content &c, const QString &prefix, bool all_views)
{
    // Each view style paired with the suffix of its picture's name.
    const struct
    {
        int style;
        const char16_t *name;
    } views[] = {{DocListView::LargeIcons, u"large-icons"},
                 {DocListView::SmallIcons, u"small-icons"},
                 {DocListView::List, u"list"},
                 {DocListView::Details, u"details"}};
    for (const auto &v : views) {
        // With all_views false, only the Details view is shot.
        if (!all_views && v.style != DocListView::Details)
            continue;
        form.SetViewStyle(v.style);
        // Details selects the letter and waits 1500 ms; the other views select the photo and wait
        // 500 ms.
        form.SelectDocumentById(v.style == DocListView::Details ? c.docx : c.photo);
        Settle(v.style == DocListView::Details ? 1500 : 500);
        SaveWidget(&form, prefix + QString::fromUtf16(v.name));
    }
}

// Narrowing the window to 560 pixels hides toolbar buttons, so Qt shows its extension arrow, named
// qt_toolbar_ext_button. A mouse press at the arrow's centre opens the overflow menu. When the
// arrow or menu is missing, the shot is skipped; the old size is restored either way.
void OverflowShot(Tmain_form &form)
{
    const QSize was = form.size();
    form.resize(560, form.height());
    Settle();
    auto *arrow = form.actions().ToolBar1->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
    QMenu *menu = form.actions().ToolBar1Overflow;
    if (arrow && arrow->isVisible() && menu) {
        const QPointF at(arrow->width() / 2.0, arrow->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, arrow->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(arrow, &press);
        Settle(600);
        // A one-pixel strip at the window's top edge united with the menu's rectangle, so the
        // picture reaches from the window's top down to 8 pixels below the menu.
        const QRect area = QRect(form.geometry().topLeft(), QSize(form.width(), 1))
                               .united(menu->geometry())
                               .adjusted(0, 0, 0, 8);
        SaveScreenArea(area, u"toolbar-overflow"_s);
        menu->close();
    }
    form.resize(was);
    Settle();
}

void DialogShots(Tmain_form &form, const Content &c, const QString &files)
{
    AppWindows *w = form.windows();
    // Database Information.
    Tdb_info *info = w->db_info.get();
    info->SetInfo(form.workspace().db().Information());
    info->show();
    SaveWidget(info, u"dialog-database-information"_s);
    info->hide();

    // The export dialog as the Export command shows it for the letter (Qt's own dialog on this screen).
    form.SelectDocumentById(c.docx);
    Settle(1500);
    // In unattended mode the Export command records its file dialog instead of showing it. The
    // recorded caption, path and filter then rebuild the dialog here.
    MsgBox::SetUnattended(true);
    form.ExportExecute();
    MsgBox::SetUnattended(false);
    const MsgBox::FileDialogRecord asked = MsgBox::LastFileDialog();
    QFileDialog save(&form, asked.caption, asked.dir, asked.filter);
    save.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog is a widget that grab can render.
    save.setOption(QFileDialog::DontUseNativeDialog);
    // asked.dir holds a full path with a file name, split here into the folder and the selected
    // file.
    save.setDirectory(QFileInfo(asked.dir).absolutePath());
    save.selectFile(QFileInfo(asked.dir).fileName());
    save.resize(900, 460);
    save.show();
    SaveWidget(&save, u"dialog-export"_s);
    save.hide();

    // The import dialog with the database's document types, in a folder of files of every kind: "All
    // Documents" offers them whatever the letter case of their names.
    QFile::copy(files + u"/Invoice 2024-117.pdf"_s, files + u"/SCAN_0001.PDF"_s);
    WriteFile(files + u"/setup.sh"_s, "#!/bin/sh\n");
    QFileDialog open(&form, u"Import Document"_s, files, form.workspace().ImportFilters().join(u";;"_s));
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setOption(QFileDialog::HideNameFilterDetails);
    // Selects the second import filter; value gives an empty string if there are fewer than two.
    open.selectNameFilter(form.workspace().ImportFilters().value(1));
    open.resize(900, 460);
    open.show();
    SaveWidget(&open, u"dialog-import"_s);
    // The taller dialog leaves room for the opened type list in the next shot.
    open.resize(900, 660);
    Settle();
    // fileTypeCombo is the name Qt's own file dialog gives its filter combo. Without it, the shot
    // is skipped.
    if (auto *combo = open.findChild<QComboBox *>(u"fileTypeCombo"_s)) {
        combo->showPopup();
        Settle();
        SaveScreenArea(open.frameGeometry().united(combo->view()->window()->geometry()),
                       u"dialog-import-types"_s);
        combo->hidePopup();
    }
    open.hide();

    // The question a database of the original document types gets once, as the opening asks it.
    form.workspace().db().Link()->Exec(
        u"delete from doc_typs where doc_ext in ('.DOCX', '.XLSX', '.PPTX', '.ODT', "
        u"'.ODS', '.ODP', '.RTF', '.TXT', '.JPEG', '.TIFF')"_s);
    form.workspace().settings().Set(u"doc_types_asked"_s, QString());
    // OpenDatabase blocks in the modal question. This timer fires inside that dialog's event loop,
    // grabs it, and clicks Yes when it is a QMessageBox. Without a modal widget it does nothing.
    QTimer::singleShot(800, &form, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            SaveWidget(box, u"dialog-document-types-question"_s);
            if (auto *message = qobject_cast<QMessageBox *>(box))
                message->button(QMessageBox::Yes)->click();
        }
    });
    form.OpenDatabase();
    // Reopening the database resets the tree, so the holiday folder is selected again.
    form.folders().TreeView1->setCurrentItem(FindFolderNode(form.folders().TreeView1, c.folder));

    // Search.
    w->search_form->show();
    SaveWidget(w->search_form.get(), u"dialog-search"_s);
    w->search_form->hide();
}

void PrintShots(const QString &work)
{
    // A photo larger than the page, printed as the Print command prints it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(300);
    const QString photo_pdf = work + u"/printed-photo.pdf"_s;
    printer.setOutputFileName(photo_pdf);
    PrintImage(printer, Photo(6000, 4000), u"PVX - Evening at the lake"_s);
    Save(PdfPage(photo_pdf, 0, 60), u"print-photo"_s);

    // An office document: LibreOffice makes the PDF that is printed like every PDF.
    if (LibreOfficeAvailable()) {
        QDir().mkpath(work + u"/letter"_s);
        const QString converted = ConvertOfficeToPdf(MakeLetter(work + u"/letter"_s), work);
        QPrinter office(QPrinter::HighResolution);
        office.setOutputFormat(QPrinter::PdfFormat);
        office.setOutputFileName(work + u"/printed-letter.pdf"_s);
        PrintPdf(office, converted, u"PVX - Letter to the landlord"_s);
        Save(PdfPage(work + u"/printed-letter.pdf"_s, 0, 60), u"print-office"_s);
    }
}

} // namespace

// Exits with 2 without a usable --out folder. Otherwise it builds a scratch database and settings,
// fills the main window, takes the shots and returns 0.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitApplicationIdentity();
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({u"out"_s, u"Folder for the pictures."_s, u"dir"_s});
    args.addOption({u"dark"_s, u"Fusion style with a dark palette."_s});
    args.addOption({u"prefix"_s, u"Name prefix of the main window's pictures."_s, u"text"_s, u"main-"_s});
    args.addOption({u"only-main"_s, u"Only the main window in its four views."_s});
    args.process(app);
    g_out = args.value(u"out"_s);
    if (g_out.isEmpty() || !QDir().mkpath(g_out)) {
        std::fprintf(stderr, "screenshots: --out DIR is needed\n");
        return 2;
    }
    if (args.isSet(u"dark"_s)) {
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        QApplication::setPalette(DarkPalette());
    }
    InstallIconFallbacks();

    // The scratch folder is removed when main returns. The form lives in an inner block, so it is
    // destroyed before its database folder disappears.
    QTemporaryDir work;
    const QString db_dir = work.filePath(u"db"_s);
    QDir().mkpath(work.filePath(u"files"_s));
    // Creates a local database first; the settings below then point the form at it and set the
    // first-start, preview, ocr_images and selected-folder values before the form is built.
    CreateDatabase(db_dir, DataSourceType::Local);
    xRegValues settings(work.filePath(u"PVX.conf"_s));
    settings.Load();
    WriteDataSourceType(settings, DataSourceType::Local);
    settings.Set(u"db_path"_s, db_dir + u'/');
    settings.Set(u"first_start"_s, false);
    settings.Set(u"show_preview"_s, true);
    settings.Set(u"preview_size"_s, 2);
    settings.Set(u"ocr_images"_s, false);
    settings.Set(u"sel_folder"_s, 0);

    int status = 0;
    {
        Tmain_form form(settings);
        // Gives the form its dialog windows, which DialogShots reaches through windows().
        form.AdoptWindows(std::make_unique<AppWindows>());
        form.show();
        Settle(800);
        const Content c = FillDatabase(form, work.filePath(u"files"_s));
        const bool only_main = args.isSet(u"only-main"_s);
        MainWindowShots(form, c, args.value(u"prefix"_s), true);
        if (!only_main) {
            OverflowShot(form);
            DialogShots(form, c, work.filePath(u"files"_s));
            PrintShots(work.path());
        }
        form.hide();
    }
    return status;
}
