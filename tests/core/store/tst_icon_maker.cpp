// Tests of icons drawn after an import: a bulk import stores PDFs and photos without an embedded thumbnail
// with their kind's icons and notes them; the icon maker draws their own icons into their entries. On
// SQLite, PostgreSQL, MariaDB.
// needs: servers
#include "core/db/doc_refs_ops.h"
#include "core/db/icon_work_table.h"
#include "core/db/kinds.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"
#include "core/store/icon_maker.h"
#include "core/store/image_codec.h"
#include "support/exif_jpeg.h"
#include "support/pdf_fixture.h"
#include "support/store_test_util.h"

#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The icons of the document's entries (one entry per document).
QList<IconPair> EntryIcons(xDbLink &link, int doc_id)
{
    QList<IconPair> icons;
    QSqlQuery q = link.Exec(u"select l_icon, s_icon from doc_refs where doc_id = ?"_s, {doc_id});
    while (q.next())
        icons.append({q.value(0).toByteArray(), q.value(1).toByteArray()});
    return icons;
}

} // namespace

class tst_icon_maker : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    int files_ = 0;

    QString Dir()
    {
        const QString d = scratch_.filePath(u"files%1"_s.arg(++files_));
        QDir().mkpath(d);
        return d;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void drawnAfterImport_data() { AddTestSourceRows(scratch_.path()); }
    void drawnAfterImport();
};

void tst_icon_maker::drawnAfterImport()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    xDbLink &link = fx.link();
    const QString d = Dir();
    const QByteArray pdf = WriteColourPagePdf(d + u"/blue.pdf"_s, Qt::darkBlue);
    const QByteArray bare = exif_jpeg::Jpeg(exif_jpeg::Photo(640, 480, 7));
    const QImage scene = exif_jpeg::Photo(640, 480, 8);
    const QByteArray camera =
        exif_jpeg::WithExif(exif_jpeg::Jpeg(scene), 1, exif_jpeg::CameraThumbnail(scene.mirrored()));
    QVERIFY(IsStorableJpeg(bare) && IsStorableJpeg(camera));
    QImage flat(300, 200, QImage::Format_RGB32);
    flat.fill(Qt::darkGreen);
    QVERIFY(flat.save(d + u"/flat.png"_s));
    const QStringList paths = {d + u"/blue.pdf"_s,
                               WriteFile(d + u"/bare.jpg"_s, bare),
                               WriteFile(d + u"/camera.jpg"_s, camera),
                               d + u"/flat.png"_s,
                               WriteFile(d + u"/letter.txt"_s, "Dear reader"),
                               WriteFile(d + u"/gone.pdf"_s, pdf),
                               WriteFile(d + u"/taken.pdf"_s, pdf)};
    QStringList failed;
    const auto import = [&](const QStringList &files) {
        xDocTarget t = fx.target(true); // the icons are drawn from the stored, compressed content
        return ImportFilesInBatches(t, files, {}, kTestFolder, {},
                                    [&](const QString &p, const QString &m) { failed << p + u": "_s + m; })
            .ids;
    };

    // No icon maker runs (the command line's import): the PDFs and the photo without a thumbnail get their
    // kind's icons and are noted; the others have their own at once.
    const QList<int> ids = import(paths);
    QCOMPARE(failed, QStringList());
    QCOMPARE(ids.size(), paths.size());
    const int pdf_id = ids[0], bare_id = ids[1], camera_id = ids[2], gone_id = ids[5], taken_id = ids[6];
    QCOMPARE(IconsStillToDraw(link), (QList<int>{pdf_id, bare_id, gone_id, taken_id}));
    QCOMPARE(EntryIcons(link, pdf_id), QList<IconPair>{DrawnKindIcons(DocumentKind::Pdf)});
    QCOMPARE(EntryIcons(link, bare_id), QList<IconPair>{DrawnKindIcons(DocumentKind::Image)});
    const IconPair camera_icons = MakeIconPair(PhotoIconPicture(camera, false));
    QVERIFY(!camera_icons.large.isEmpty());
    QCOMPARE(EntryIcons(link, camera_id), QList<IconPair>{camera_icons});
    QVERIFY(EntryIcons(link, ids[3]).first() != DrawnKindIcons(DocumentKind::Image));
    // A noted document deleted before its icons are drawn is just forgotten.
    DeleteDocumentRows(*fx.db, gone_id, kTestFolder, xDocDeletion::Everything);
    // One whose note another program took (it draws that one) is left alone, even when handed over.
    link.Exec(u"delete from doc_icon_work where doc_id = ?"_s, {taken_id});

    // The program that shows the list draws them.
    const IconPair page = PdfIcons(pdf);
    const IconPair photo = MakeIconPair(PhotoIconPicture(bare));
    QVERIFY(page != DrawnKindIcons(DocumentKind::Pdf));
    QVERIFY(!photo.large.isEmpty() && photo != DrawnKindIcons(DocumentKind::Image));
    {
        std::mutex told_mutex;
        QList<int> told;
        xIconMaker maker(source.db_type, source.location);
        maker.SetListener([&](const QList<int> &done) {
            std::lock_guard<std::mutex> lock(told_mutex);
            told += done;
        });
        maker.Enqueue(IconsStillToDraw(link) + QList<int>{taken_id});
        QVERIFY(maker.WaitIdle(60000));
        QCOMPARE(IconsStillToDraw(link), QList<int>());
        QCOMPARE(EntryIcons(link, pdf_id), QList<IconPair>{page});
        QCOMPARE(EntryIcons(link, bare_id), QList<IconPair>{photo});
        QCOMPARE(EntryIcons(link, taken_id), QList<IconPair>{DrawnKindIcons(DocumentKind::Pdf)});
        {
            std::lock_guard<std::mutex> lock(told_mutex);
            QVERIFY(told.contains(pdf_id) && told.contains(bare_id) && !told.contains(taken_id));
        }

        // While it runs, an import hands it the new documents itself.
        const QByteArray red = WriteColourPagePdf(d + u"/red.pdf"_s, Qt::darkRed);
        const QList<int> more = import({d + u"/red.pdf"_s});
        QCOMPARE(more.size(), 1);
        QVERIFY(maker.WaitIdle(60000));
        QCOMPARE(IconsStillToDraw(link), QList<int>());
        QCOMPARE(EntryIcons(link, more[0]), QList<IconPair>{PdfIcons(red)});
    }

    // A database that cannot note them (made before the note existed, no right to add it): drawn at once.
    DropIconWorkTable(link);
    QVERIFY(!HasIconWorkTable(link));
    const QList<int> at_once = import({d + u"/blue.pdf"_s, d + u"/bare.jpg"_s});
    QCOMPARE(at_once.size(), 2);
    QCOMPARE(EntryIcons(link, at_once[0]), QList<IconPair>{page});
    QCOMPARE(EntryIcons(link, at_once[1]), QList<IconPair>{photo});
    QCOMPARE(IconsStillToDraw(link), QList<int>());
}

QTEST_GUILESS_MAIN(tst_icon_maker)
#include "tst_icon_maker.moc"
