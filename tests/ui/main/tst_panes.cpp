// The main window's panes on their own, on a real local database and without a main window: the folder
// pane lists and reports folders, the document list pane lists a folder, reports the selected document
// and keeps its notes, and the preview pane shows an image document.
#include "core/db/doc_refs_ops.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_create.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "support/store_test_util.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/preview/image_view.h"
#include "ui/shell/message_box.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

class TestPanes : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        MsgBox::SetUnattended(true);
    }
    void panesWithoutMainWindow();
};

void TestPanes::panesWithoutMainWindow()
{
    const QString dir = scratch_.filePath(u"db"_s);
    CreateDatabase(dir, DataSourceType::Local);
    QFile::remove(xRegValues::DefaultFilePath());
    xRegValues settings;
    settings.Load();
    WriteDataSourceType(settings, DataSourceType::Local);
    settings.Set(u"db_path"_s, dir);

    // A bare host window for the commands; no Tmain_form.
    QMainWindow host;
    xWorkspace ws(settings, false);
    xMainActions actions(&host);
    xFolderPane folders(ws, actions, &host);
    xDocListPane docs(ws, actions, &host);
    xPreviewPane preview(ws, actions, &host);
    ws.OpenDatabase();

    AddFolderRow(ws.db(), 3, -1, u"Letters"_s);
    const QString photo = WriteImage(scratch_.filePath(u"photo.png"_s), TestPicture(40, 30), "PNG");
    xDocTarget target = ws.Target();
    const int doc = AddDocumentFromFile(target, photo, u"first note"_s, 3);

    QSignalSpy folder_changed(&folders, &xFolderPane::FolderChanged);
    folders.LoadFolderTree(ws.db().db_caption());
    QCOMPARE(folders.TreeView1->topLevelItem(0)->childCount(), 1);
    folders.TreeView1->setCurrentItem(FindFolderNode(folders.TreeView1, 3));
    QVERIFY(!folder_changed.isEmpty());
    QCOMPARE(folders.SelectedFolder(), 3);

    docs.ListFolder(folders.SelectedFolder());
    QCOMPARE(docs.docs_view->model()->Entries().size(), 1);
    QSignalSpy doc_changed(&docs, &xDocListPane::CurrentDocumentChanged);
    QObject::connect(&docs, &xDocListPane::CurrentDocumentChanged, &preview, [&preview](int id) {
        if (id > 0)
            preview.ShowPreview(id);
    });
    QVERIFY(docs.SelectDocumentById(doc));
    QCOMPARE(doc_changed.last().at(0).toInt(), doc);
    QCOMPARE(docs.SelectedDocumentCaption(), u"photo"_s);
    QCOMPARE(docs.d_notes->toPlainText(), u"first note"_s);
    QCOMPARE(preview.current_kind(), DocumentKind::Image);
    QVERIFY(!preview.pvx_img->isHidden());

    // Notes typed for the document are kept when the list goes.
    docs.d_notes->setPlainText(u"second note"_s);
    docs.d_notes->document()->setModified(true);
    docs.ListFolder(0);
    QCOMPARE(ReadDocumentNotes(ws.db(), doc), u"second note"_s);
    QCOMPARE(docs.docs_view->model()->Entries().size(), 0);
}

QTEST_MAIN(TestPanes)
#include "tst_panes.moc"
