// xSearchResultsPane: the search results panel, the search run off the user-interface thread, progress
// and "Stop" in the status bar, and the open database's background text indexer.
#include "ui/search/search_results_pane.h"

#include "core/db/doc_database.h"
#include "core/db/doc_refs_ops.h"
#include "core/search/text_queue.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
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
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QIcon SmallIcon(const QByteArray &ico)
{
    QImage img = ico.isEmpty() ? QImage() : DecodeIco(ico, kSmallIconSide);
    // An empty or unreadable icon shows the default document icon (def_ics).
    if (img.isNull())
        img = DecodeIco(BuiltinDocumentIcons(DocumentKind::Ole).small, kSmallIconSide);
    return QIcon(QPixmap::fromImage(img));
}

} // namespace

xSearchResultsPane::xSearchResultsPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"xPanel3"_s);
    s_results = new QTreeWidget(this);
    s_results->setObjectName(u"s_results"_s);
    s_results->setRootIsDecorated(false);
    s_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    s_results->setSelectionMode(QAbstractItemView::SingleSelection);
    s_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    s_results->setHeaderLabels({u"Name"_s, u"Type"_s, u"Size"_s, u"Created"_s, u"Modified"_s});
    s_results->header()->setSectionsClickable(false);
    s_results->setSortingEnabled(false);
    const int widths[] = {140, 180, 80, 140, 140};
    for (int c = 0; c < 5; ++c)
        s_results->setColumnWidth(c, widths[c]);
    // Drawn as the document list draws them: readable sizes, names cut in the middle, dates whole.
    s_results->setItemDelegate(new xDocItemDelegate(s_results, 2));
    FitDocColumns(s_results, 3, 4, 2);
    s_results->setContextMenuPolicy(Qt::CustomContextMenu);
    s_results->installEventFilter(this);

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
    connect(s_results, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                if (previous)
                    emit ResultDeselected(previous->data(0, Qt::UserRole).toInt());
                if (current)
                    emit ResultSelected(current->data(0, Qt::UserRole).toInt());
            });
    connect(s_results, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { emit ResultActivated(item->data(0, Qt::UserRole).toInt()); });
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
    if (watched == s_results && event->type() == QEvent::FocusIn)
        emit Entered();
    return QWidget::eventFilter(watched, event);
}

void xSearchResultsPane::AttachDatabase(xDocDatabase *db)
{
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
    s_results->clear();
    emit SearchStarted();
}

int xSearchResultsPane::SelectedDocument() const
{
    const QTreeWidgetItem *item = s_results->currentItem();
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : 0;
}

void xSearchResultsPane::Button1Click()
{
    StopExtraction();
    Label1->setText(LangString(1017));
    hide();
    s_results->clear();
    emit Closed();
}

void xSearchResultsPane::StopExtraction()
{
    search_.Cancel();
}

void xSearchResultsPane::RunSearch(const xSearchOptions &options)
{
    if (search_.Valid()) {
        // The search before is stopped and waited for; what it found is not wanted any more.
        search_.Cancel();
        search_.Abandon();
        search_.Wait();
        search_ = {};
    }
    BeginSearch();
    if (!db_ || !db_->IsOpen()) {
        Finish({}, u"No document database is open"_s);
        return;
    }
    keyword_ = options.keyword;
    const DataSourceType db_type = db_->db_type();
    const QString location = db_->Location();
    // The search runs off this thread with its own connection, so the window never waits for the
    // extraction of texts; progress and the results come back to this thread.
    search_ = RunInBackground(
        this,
        [this, db_type, location, options](xBackgroundTask &task) {
            auto link = xDbLink::Private(db_type, location);
            return ::RunSearch(
                *link, options, {},
                [this, &task](int done, int total) {
                    task.Post([this, done, total] { ShowProgress(done, total); });
                },
                [&task] { return task.Cancelled(); });
        },
        [this](xTaskResult<QList<int>> &result) {
            search_ = {};
            QList<int> ids;
            QString error;
            try {
                ids = result.Take();
            } catch (const xError &e) {
                error = e.message();
            }
            Finish(ids, error);
        });
}

void xSearchResultsPane::Finish(const QList<int> &ids, const QString &error)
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
    if (rows.isEmpty()) {
        hide();
        Label1->setText(LangString(1039));
        MsgBox::Warning(window(), LangString(1002), LangString(1040));
        emit SearchFinished(0);
        return;
    }
    show();
    Label1->setText(LangString(1039) + u"  ("_s + keyword_ + u')');
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const xDocListRow &r : rows) {
        auto *item =
            new QTreeWidgetItem({r.name, r.type, QString::number(r.size), DocListModel::DateText(r.created),
                                 DocListModel::DateText(r.modified)});
        item->setData(0, Qt::UserRole, r.doc_id);
        item->setIcon(0, SmallIcon(r.s_icon));
        items.append(item);
    }
    s_results->addTopLevelItems(items);
    emit SearchFinished(int(rows.size()));
}

void xSearchResultsPane::ShowProgress(int done, int total)
{
    if (!status_bar_ || total <= 0)
        return;
    if (!progress_) {
        progress_ = new QProgressBar;
        progress_->setObjectName(u"search_progress"_s);
        progress_->setMaximumWidth(200);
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
    if (status_bar_) {
        status_bar_->removeWidget(progress_);
        status_bar_->removeWidget(stop_);
    }
    delete progress_;
    delete stop_;
    progress_ = nullptr;
    stop_ = nullptr;
}
