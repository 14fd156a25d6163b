// xSearchResultsPane: the search results panel, the search run off the user-interface thread, progress
// and "Stop" in the status bar, and the open database's background text indexer.
#include "ui/search/search_results_pane.h"

#include "core/db/doc_database.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/search/text_queue.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/log.h"
#include "core/shell/natural_order.h"
#include "core/store/entry_icons.h"
#include "core/store/ico_format.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/message_box.h"
#include "ui/shell/readable_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Column indexes of s_results. ResultColumns is their count and bounds the width loop, the tooltip
// loop and the header click handler.
enum ResultColumn
{
    ColName,
    ColType,
    ColSize,
    ColCreated,
    ColModified,
    ColFolder,
    ResultColumns
};
// Roles stored on the Name column: the document id and the raw size and dates, kept next to the
// display texts so that sorting and lookups never parse them.
constexpr int kDocIdRole = Qt::UserRole;
constexpr int kSizeRole = Qt::UserRole + 1;
constexpr int kCreatedRole = Qt::UserRole + 2;
constexpr int kModifiedRole = Qt::UserRole + 3;

// A result row; its columns sort as the document list's do (names naturally, sizes and dates by value).
class xResultItem : public QTreeWidgetItem
{
public:
    // The Folder column starts empty; ShowFolders fills it once the folders are read.
    explicit xResultItem(const xDocListRow &r)
        : QTreeWidgetItem({r.name, r.type, QString::number(r.size), DocListModel::DateText(r.created),
                           DocListModel::DateText(r.modified), QString()})
    {
        setData(ColName, kDocIdRole, r.doc_id);
        setData(ColName, kSizeRole, r.size);
        setData(ColName, kCreatedRole, r.created);
        setData(ColName, kModifiedRole, r.modified);
    }
    int DocId() const { return data(ColName, kDocIdRole).toInt(); }

    // Compares by the tree's sort column. Sizes compare as 64-bit numbers (9 before 10, where text
    // order would put "10" first), dates by value, and the rest with NaturalLess. The cast relies
    // on Finish adding only xResultItem rows.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : ColName;
        const auto &o = static_cast<const xResultItem &>(other);
        switch (column) {
        case ColSize:
            return data(ColName, kSizeRole).toLongLong() < o.data(ColName, kSizeRole).toLongLong();
        case ColCreated:
        case ColModified: {
            const int role = column == ColCreated ? kCreatedRole : kModifiedRole;
            const QDateTime a = data(ColName, role).toDateTime(), b = o.data(ColName, role).toDateTime();
            // Unknown dates first, as in the document list.
            return !a.isValid() || !b.isValid() ? !a.isValid() && b.isValid() : a < b;
        }
        default:
            return NaturalLess(text(column), o.text(column));
        }
    }
};

// A null item gives 0, which the callers treat as "no document".
int DocIdOf(const QTreeWidgetItem *item)
{
    return item ? item->data(ColName, kDocIdRole).toInt() : 0;
}

QIcon SmallIcon(const QByteArray &ico)
{
    // Empty icon data skips decoding and goes straight to the fallback below.
    QImage img = ico.isEmpty() ? QImage() : DecodeIco(ico, kSmallIconSide);
    // An empty or unreadable icon shows the default document icon (def_ics).
    if (img.isNull())
        img = DecodeIco(BuiltinDocumentIcons(DocumentKind::Ole).small, kSmallIconSide);
    return QIcon(QPixmap::fromImage(img));
}

} // namespace

// The panel starts hidden and empty. AttachDatabase and SetStatusBar give it a database and a
// status bar, and RunSearch fills it.
xSearchResultsPane::xSearchResultsPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"xPanel3"_s);
    s_results = new QTreeWidget(this);
    s_results->setObjectName(u"s_results"_s);
    s_results->setRootIsDecorated(false);
    s_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    s_results->setSelectionMode(QAbstractItemView::ExtendedSelection);
    s_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // "Folder": where each hit is, since two documents of one name may be in different folders.
    s_results->setHeaderLabels({u"Name"_s, u"Type"_s, u"Size"_s, u"Created"_s, u"Modified"_s, u"Folder"_s});
    // A click on a column sorts by it, a second click the other way round; until then the results stay in
    // the order the search found them.
    s_results->setSortingEnabled(false);
    // Clickable sections send clicks to s_resultsColumnClick, which sorts once. Sorting stays
    // disabled on the widget, so rows added later are not reordered.
    s_results->header()->setSectionsClickable(true);
    s_results->header()->setSortIndicatorShown(false);
    connect(s_results->header(), &QHeaderView::sectionClicked, this,
            &xSearchResultsPane::s_resultsColumnClick);
    // Widths in pixels, one per column in ResultColumns order.
    const int widths[] = {140, 180, 80, 140, 140, 220};
    for (int c = 0; c < ResultColumns; ++c)
        s_results->setColumnWidth(c, widths[c]);
    // Drawn as the document list draws them: readable sizes, names cut in the middle, dates whole.
    s_results->setItemDelegate(new xDocItemDelegate(s_results, 2));
    FitDocColumns(s_results, 3, 4, 2);
    s_results->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both the tree and its viewport are filtered: the tree gets focus and key events, the
    // viewport gets mouse double clicks.
    s_results->installEventFilter(this);
    s_results->viewport()->installEventFilter(this);

    Label1 = new QLabel(u"  Search results"_s);
    Label1->setObjectName(u"Label1"_s);
    Button1 = new QToolButton;
    Button1->setObjectName(u"Button1"_s);
    Button1->setText(u"x"_s);
    Button1->setAutoRaise(true);
    SetHint(Button1, u"Close Search Results"_s);
    auto *title = new QWidget(this);
    UseCaptionColors(title);
    auto *title_layout = new QHBoxLayout(title);
    title_layout->setContentsMargins(0, 0, 0, 0);
    title_layout->addWidget(Label1, 1);
    title_layout->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(s_results, 1);
    hide(); // until a search finds something (its splitter bar hides with it)

    connect(Button1, &QToolButton::clicked, this, &xSearchResultsPane::Button1Click);
    // The preview and the notes follow the current result; the commands follow the whole selection.
    connect(s_results, &QTreeWidget::currentItemChanged, this, &xSearchResultsPane::FollowCurrentItem);
    // Selection changes also run FollowCurrentItem, because the current row can become selected or
    // unselected without currentItemChanged firing.
    connect(s_results, &QTreeWidget::itemSelectionChanged, this, [this] {
        FollowCurrentItem();
        emit SelectionChanged(SelectionCount());
    });
    connect(s_results, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { emit ResultActivated(DocIdOf(item)); });
    connect(s_results, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        emit ContextMenuRequested(s_results->viewport()->mapToGlobal(pos));
    });
}

xSearchResultsPane::~xSearchResultsPane()
{
    // The search's connection is closed before the database may go.
    search_.Cancel();
    search_.Wait();
}

bool xSearchResultsPane::eventFilter(QObject *watched, QEvent *event)
{
    // FocusIn on the results tells the window that this list has become the active one.
    if (watched == s_results && event->type() == QEvent::FocusIn)
        emit Entered();
    if (watched == s_results &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto *k = static_cast<const QKeyEvent *>(event);
        // Only unmodified or keypad keys are taken here; Ctrl+Delete and similar combinations go
        // on to the window.
        const bool plain = k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier;
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (plain && (enter || k->key() == Qt::Key_Delete)) {
            // The results' own keys come before the window's shortcuts.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // Delete is left to the window through DeleteRequested. Enter opens a document only
            // when exactly one row is selected.
            if (k->key() == Qt::Key_Delete)
                emit DeleteRequested();
            else if (SelectionCount() == 1 && SelectedDocument())
                emit ResultActivated(SelectedDocument()); // Enter opens it, as a double click does
            return true;
        }
    }
    // Alt with a double click: the hit's folder, instead of opening it.
    if (watched == s_results->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *m = static_cast<const QMouseEvent *>(event);
        if (m->modifiers() & Qt::AltModifier) {
            if (QTreeWidgetItem *item = s_results->itemAt(m->position().toPoint())) {
                s_results->setCurrentItem(item);
                ShowInFolder();
            }
            // An Alt double click is consumed even away from any row, so it never opens a
            // document.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void xSearchResultsPane::AttachDatabase(xDocDatabase *db)
{
    // The previous database's indexer is destroyed first. A new one is made only for an open
    // database, from its type and location, so a null or closed database leaves no indexer.
    indexer_.reset();
    db_ = db;
    if (db_ && db_->IsOpen())
        indexer_ = std::make_unique<xTextIndexer>(db_->db_type(), db_->Location());
}

void xSearchResultsPane::SetStatusBar(QStatusBar *status_bar)
{
    status_bar_ = status_bar;
}

void xSearchResultsPane::BeginSearch()
{
    // Tsearch_form calls this alone to empty the panel when "Selected folder" has no folder
    // chosen.
    ClearResults();
    emit SearchStarted();
}

void xSearchResultsPane::ClearResults()
{
    s_results->clear();
    // With the shown document forgotten, the next selection emits ResultSelected even for the same
    // id.
    shown_doc_id_ = 0;
    folders_.clear();
    // A new search shows its hits in the order found.
    sort_column_ = -1;
    s_results->header()->setSortIndicatorShown(false);
}

// The current row counts only while it is selected. Otherwise a single selected row is used, and
// the result is 0 for no selection or several; three selected rows with an unselected current row
// give 0.
int xSearchResultsPane::SelectedDocument() const
{
    const QTreeWidgetItem *item = s_results->currentItem();
    if (item && item->isSelected())
        return DocIdOf(item);
    const QList<QTreeWidgetItem *> selected = s_results->selectedItems();
    return selected.size() == 1 ? DocIdOf(selected.first()) : 0;
}

QString xSearchResultsPane::SelectedDocumentCaption() const
{
    const int id = SelectedDocument();
    // A linear scan for the row with that id; an id of 0 ends the loop at once.
    for (int i = 0; id && i < s_results->topLevelItemCount(); ++i)
        if (DocIdOf(s_results->topLevelItem(i)) == id)
            return s_results->topLevelItem(i)->text(ColName);
    return {};
}

QList<xBatchDoc> xSearchResultsPane::SelectedDocuments() const
{
    QList<xBatchDoc> docs;
    // Rows come in displayed order, not in the order they were selected.
    for (int i = 0; i < s_results->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *item = s_results->topLevelItem(i); item->isSelected())
            docs.append({DocIdOf(item), item->text(ColName)});
    return docs;
}

int xSearchResultsPane::SelectionCount() const
{
    return int(s_results->selectedItems().size());
}

void xSearchResultsPane::FollowCurrentItem()
{
    const int now = SelectedDocument();
    // Signals go out only on a change: ResultDeselected for the previous document, then
    // ResultSelected for the new one; a 0 on either side sends nothing for that side.
    if (now == shown_doc_id_)
        return;
    const int before = std::exchange(shown_doc_id_, now);
    if (before)
        emit ResultDeselected(before);
    if (now)
        emit ResultSelected(now);
}

int xSearchResultsPane::FolderOf(int doc_id) const
{
    // The folder the "Folder" column names first.
    const QList<int> places = folders_.value(doc_id);
    // Keeps the folder whose path sorts first naturally: for paths "Folder10" and "Folder9" it
    // returns Folder9's id. Gives 0 when no folder is known for the document.
    int first = 0;
    for (int f : places)
        if (!first || NaturalLess(paths_.value(f), paths_.value(first)))
            first = f;
    return first;
}

void xSearchResultsPane::ShowInFolder()
{
    const int id = SelectedDocument();
    if (const int folder = id ? FolderOf(id) : 0)
        emit ShowInFolderRequested(id, folder);
}

void xSearchResultsPane::ShowFolders()
{
    const int count = s_results->topLevelItemCount();
    // Each row's Folder column lists all its folder paths, sorted naturally and joined by "; ", so
    // the first one named is the folder FolderOf returns.
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = s_results->topLevelItem(i);
        QStringList paths;
        for (int f : folders_.value(DocIdOf(item)))
            paths.append(paths_.value(f));
        std::sort(paths.begin(), paths.end(),
                  [](const QString &a, const QString &b) { return NaturalLess(a, b); });
        item->setText(ColFolder, paths.join(u"; "_s));
        // Where the hit is, also over its name and the other columns.
        const QString tip = paths.isEmpty()
                                ? QString()
                                : (paths.size() == 1 ? u"Folder: "_s : u"Folders: "_s) + paths.join(u"\n"_s);
        for (int c = 0; c < ResultColumns; ++c)
            item->setToolTip(c, tip);
    }
    // Results of a stopped extraction are never shown as if the search were complete.
    Label1->setText(LangString(1039) + u"  ("_s + keyword_ + u')' + u"  - "_s + DocumentCountText(count) +
                    (partial_.isEmpty() ? QString() : u" - "_s + partial_));
}

// Re-reads the listed documents: rows that SearchResultRows no longer returns are removed, and
// folders and paths are read again. On an error a message is shown and the folder texts and
// selection signals are skipped.
void xSearchResultsPane::RefreshResults()
{
    if (!db_ || !db_->IsOpen() || s_results->topLevelItemCount() == 0)
        return;
    QList<int> ids;
    for (int i = 0; i < s_results->topLevelItemCount(); ++i)
        ids.append(DocIdOf(s_results->topLevelItem(i)));
    try {
        QSet<int> still;
        for (const xDocListRow &r : SearchResultRows(db_->Link(), ids))
            still.insert(r.doc_id);
        // Goes backwards so that removing a row does not shift the indexes still to visit.
        for (int i = s_results->topLevelItemCount() - 1; i >= 0; --i)
            if (!still.contains(DocIdOf(s_results->topLevelItem(i))))
                delete s_results->takeTopLevelItem(i);
        folders_ = FoldersOfDocuments(*db_->Link(), ids);
        paths_ = FolderPaths(LoadFolderRows(*db_));
    } catch (const xError &e) {
        MsgBox::Error(window(), e.message());
        return;
    }
    ShowFolders();
    FollowCurrentItem();
    emit SelectionChanged(SelectionCount());
}

// Clicking the same column while it is ascending switches to descending; any other click sorts
// ascending. Size, Size, Size gives ascending, descending, ascending.
void xSearchResultsPane::s_resultsColumnClick(int column)
{
    if (column < 0 || column >= ResultColumns)
        return;
    sort_order_ = column == sort_column_ && sort_order_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    sort_column_ = column;
    s_results->header()->setSortIndicatorShown(true);
    s_results->header()->setSortIndicator(column, sort_order_);
    s_results->sortItems(column, sort_order_);
}

void xSearchResultsPane::Button1Click()
{
    // Closing the panel also cancels a search that is still running.
    StopExtraction();
    Label1->setText(LangString(1017));
    hide();
    ClearResults();
    emit Closed();
}

void xSearchResultsPane::StopExtraction()
{
    search_.Cancel();
}

void xSearchResultsPane::RunSearch(const xSearchOptions &options)
{
    // Cancel asks the worker to stop, Abandon drops its result callback, and Wait blocks until it
    // has ended; only then is the task replaced.
    if (search_.Valid()) {
        // The search before is stopped and waited for; what it found is not wanted any more.
        search_.Cancel();
        search_.Abandon();
        search_.Wait();
        search_ = {};
    }
    BeginSearch();
    if (!db_ || !db_->IsOpen()) {
        // Finish with an error text shows it and emits SearchFinished(0).
        Finish({}, u"No document database is open"_s);
        return;
    }
    // Kept for the title label that Finish and ShowFolders build.
    keyword_ = options.keyword;
    // The type and location are copied because the worker opens its own connection with
    // xDbLink::Private and does not share db_'s.
    const DataSourceType db_type = db_->db_type();
    const QString location = db_->Location();
    // The search runs off this thread with its own connection, so the window never waits for the
    // extraction of texts; progress and the results come back to this thread.
    struct Found
    {
        QList<int> ids;
        xSearchCoverage coverage;
    };
    search_ = RunInBackground(
        this,
        [this, db_type, location, options](xBackgroundTask &task) {
            auto link = xDbLink::Private(db_type, location);
            Found found;
            found.ids = ::RunSearch(
                *link, options, {},
                [this, &task](int done, int total) {
                    // Progress is posted back so that ShowProgress runs on this thread; the worker
                    // itself never touches widgets.
                    task.Post([this, done, total] { ShowProgress(done, total); });
                },
                [&task] { return task.Cancelled(); }, &found.coverage);
            return found;
        },
        [this](xTaskResult<Found> &result) {
            // Clearing the task first makes search_.Valid() false before Finish runs.
            search_ = {};
            Found found;
            QString error;
            try {
                // A failure in the worker surfaces here as xError; its message becomes the error,
                // and `found` stays empty.
                found = result.Take();
            } catch (const xError &e) {
                error = e.message();
            }
            Finish(found.ids, error, found.coverage);
        });
}

// An error from the worker or from reading the rows comes first: a message and SearchFinished(0).
// With no rows the panel hides and a warning is shown; otherwise the rows are listed in the order
// found and their folders filled in.
void xSearchResultsPane::Finish(const QList<int> &ids, const QString &error, const xSearchCoverage &coverage)
{
    HideProgress();
    QVector<xDocListRow> rows;
    QString problem = error;
    if (problem.isEmpty() && !ids.isEmpty()) {
        try {
            rows = SearchResultRows(db_->Link(), ids);
        } catch (const xError &e) {
            problem = e.message();
        }
    }
    if (!problem.isEmpty()) {
        MsgBox::Error(window(), problem);
        emit SearchFinished(0);
        return;
    }
    // For example, searched 40 of total 100, not complete, gives "stopped, 40 of 100 documents
    // searched".
    partial_ = coverage.complete
                   ? QString()
                   : u"stopped, %1 of %2 documents searched"_s.arg(coverage.searched).arg(coverage.total);
    if (rows.isEmpty()) {
        hide();
        Label1->setText(LangString(1039));
        MsgBox::Warning(window(), LangString(1002),
                        partial_.isEmpty() ? LangString(1040)
                                           : LangString(1040) + u"\n\nThe search was "_s + partial_ + u'.');
        emit SearchFinished(0);
        return;
    }
    show();
    // The title has no count yet; ShowFolders below adds the count and the partial note.
    Label1->setText(LangString(1039) + u"  ("_s + keyword_ + u')');
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    QList<int> listed;
    for (const xDocListRow &r : rows) {
        auto *item = new xResultItem(r);
        item->setIcon(0, SmallIcon(r.s_icon));
        items.append(item);
        listed.append(r.doc_id);
    }
    s_results->addTopLevelItems(items);
    try {
        folders_ = FoldersOfDocuments(*db_->Link(), listed);
        paths_ = FolderPaths(LoadFolderRows(*db_));
    } catch (const xError &e) {
        // The hits are listed all the same, without their folders.
        LogLine(u"Folders of the search results not read: "_s + e.message());
    }
    ShowFolders();
    emit SearchFinished(int(rows.size()));
}

void xSearchResultsPane::ShowProgress(int done, int total)
{
    // Without a status bar, or with a total of 0 or less, no progress is shown.
    if (!status_bar_ || total <= 0)
        return;
    // The bar and the Stop button are created on the first report and reused for the rest of this
    // search.
    if (!progress_) {
        progress_ = new QProgressBar;
        progress_->setObjectName(u"search_progress"_s);
        progress_->setMaximumWidth(200);
        // "%v / %m" shows, for example, "12 / 80".
        progress_->setFormat(u"%v / %m"_s);
        stop_ = new QPushButton(u"Stop"_s);
        stop_->setObjectName(u"search_stop"_s);
        connect(stop_, &QPushButton::clicked, this, &xSearchResultsPane::StopExtraction);
        status_bar_->addPermanentWidget(progress_);
        status_bar_->addPermanentWidget(stop_);
    }
    progress_->setRange(0, total);
    progress_->setValue(done);
    progress_->show();
    stop_->show();
}

void xSearchResultsPane::HideProgress()
{
    if (!progress_)
        return;
    // The widgets are removed and deleted rather than hidden, so the next search creates them
    // again.
    if (status_bar_) {
        status_bar_->removeWidget(progress_);
        status_bar_->removeWidget(stop_);
    }
    delete progress_;
    delete stop_;
    progress_ = nullptr;
    stop_ = nullptr;
}
