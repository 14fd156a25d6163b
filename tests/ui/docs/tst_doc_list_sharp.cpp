// The document list at twice the scale: the pictures beside the stored 32-pixel icons are made from the
// documents at the screen's pixels (an image, a PDF's first page, an office document's class icon), and the
// list draws them, so a fine pattern stays sharp where the stored icon has blurred it.
#include "core/db/doc_refs_ops.h"
#include "core/shell/paths.h"
#include "core/store/doc_create.h"
#include "support/store_test_util.h"
#include "support/test_sources.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/docs/sharp_icons.h"
#include "ui/shell/theme_icons.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Black and white pixels in turn: scaled down, they blur to grey.
QImage Checkerboard(int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            img.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return img;
}

// How far neighbouring pixels of a square around the centre differ, on average (0 to 255).
double Contrast(const QImage &image, QRect area)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x) {
            sum += qAbs(qGray(img.pixel(x, y)) - qGray(img.pixel(x + 1, y)));
            ++n;
        }
    return n ? sum / n : 0;
}

} // namespace

class TestDocListSharp : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    std::unique_ptr<StoreFixture> fx_;
    int image_ = 0, pdf_ = 0, docx_ = 0;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        fx_ = std::make_unique<StoreFixture>(
            TestSource{u"local"_s, DataSourceType::Local, scratch_.filePath(u"db"_s), QString()});
        xDocTarget target = fx_->target(false);
        // A baseline JPEG is stored as its own bytes; at quality 100 the pattern comes back whole.
        const QString jpg = scratch_.filePath(u"board.jpg"_s);
        QVERIFY(Checkerboard(64).save(jpg, "JPEG", 100));
        image_ = AddDocumentFromFile(target, jpg, QString(), kTestFolder);
        const QString pdf = scratch_.filePath(u"page.pdf"_s);
        {
            QPdfWriter w(pdf);
            QPainter p(&w);
            p.fillRect(QRect(0, 0, w.width(), w.height()), Qt::black);
        }
        pdf_ = AddDocumentFromFile(target, pdf, QString(), kTestFolder);
        const QString docx = scratch_.filePath(u"letter.docx"_s);
        QFile f(docx);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes());
        f.close();
        docx_ = AddDocumentFromFile(target, docx, QString(), kTestFolder);
        QVERIFY(image_ > 0 && pdf_ > 0 && docx_ > 0);
    }
    void cleanupTestCase() { fx_.reset(); }

    void picturesMadeFromTheDocuments();
    void listDrawsThemSharp();
};

void TestDocListSharp::picturesMadeFromTheDocuments()
{
    xSharpIcons sharp;
    sharp.SetSource(DataSourceType::Local, scratch_.filePath(u"db"_s));
    QVERIFY(sharp.Find(image_, u"v1"_s, 64).isNull()); // being made
    QVERIFY(sharp.Find(pdf_, u"v1"_s, 64).isNull());
    QVERIFY(sharp.Find(docx_, u"v1"_s, 64).isNull());
    QVERIFY(sharp.Find(9999, u"v1"_s, 64).isNull());
    sharp.WaitIdle();

    const QPixmap image = sharp.Find(image_, u"v1"_s, 64);
    QCOMPARE(image.size(), QSize(64, 64));
    // Every black and white pixel of the document is there; the stored icon has only grey.
    QVERIFY(Contrast(image.toImage(), QRect(16, 16, 32, 32)) > 200);
    QSqlQuery q = fx_->link().Exec(u"select l_icon from doc_refs where doc_id=?"_s, {image_});
    QVERIFY(q.next());
    QVERIFY(Contrast(DecodeIco(q.value(0).toByteArray()).scaled(64, 64), QRect(16, 16, 32, 32)) < 60);

    const QImage pdf = sharp.Find(pdf_, u"v1"_s, 64).toImage();
    QCOMPARE(pdf.size(), QSize(64, 64));
    QVERIFY(qGray(pdf.pixel(32, 32)) < 40); // the black page
    // An office document: its class's icon from the icon theme, drawn at the size asked for.
    const QPixmap office = sharp.Find(docx_, u"v1"_s, 64);
    QCOMPARE(office.toImage(), ThemeIcon(u"x-office-document"_s).pixmap(QSize(64, 64), 1.0).toImage());
    // A document that does not exist is not asked for again; another version is made anew.
    QVERIFY(sharp.Find(9999, u"v1"_s, 64).isNull());
    QVERIFY(sharp.Find(image_, u"v2"_s, 64).isNull());
    sharp.WaitIdle();
    QVERIFY(!sharp.Find(image_, u"v2"_s, 64).isNull());
    // Another database forgets them.
    sharp.SetSource(DataSourceType::Local, scratch_.filePath(u"other"_s));
    QVERIFY(sharp.Find(image_, u"v1"_s, 64).isNull());
}

void TestDocListSharp::listDrawsThemSharp()
{
    DocListView view;
    view.resize(500, 300);
    view.model()->SetEntries(DocListModel::EntriesFromRows(ListFolderDocuments(*fx_->db, kTestFolder)));
    view.SetViewStyle(DocListView::LargeIcons);
    view.SetIconSource(DataSourceType::Local, scratch_.filePath(u"db"_s));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex index = view.model()->index(view.model()->RowOf(image_), 0);
    QListView *icons = view.icons();
    // The middle of the icon (centred at the top of its cell), in device pixels.
    const QRect cell = icons->visualRect(index);
    const QRect middle(QPoint(cell.center().x() - 8, cell.top() + 10) * 2, QSize(24, 24));
    const auto drawn = [&] { return Contrast(icons->viewport()->grab().toImage(), middle); };
    // Once made, the picture at the screen's pixels is drawn: the pattern the stored icon lost is there.
    view.sharpIcons()->WaitIdle();
    QTRY_VERIFY2(drawn() > 200, qPrintable(QString::number(drawn())));
}

int main(int argc, char **argv)
{
    // Twice the scale, as on a screen of twice the pixels.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestDocListSharp test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_doc_list_sharp.moc"
