// Icons drawn after the import: a PDF's first page and a photo without an embedded thumbnail cost more to
// draw than storing the document does, so a bulk import stores them with their kind's icons, notes them in
// doc_icon_work, and a worker of the program that shows the list draws their own icons afterwards.
#pragma once

#include "core/db/doc_worker.h"
#include "core/db/icon_work_table.h"
#include "core/store/ico_format.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class xDbLink;

// The documents were committed with their icons still to be drawn: the icon maker working for their
// database, if any, is given them. Never blocks, never throws.
void QueueIconDrawing(xDbLink &link, const QList<int> &doc_ids);

// Draws the icons of documents noted in doc_icon_work, on a thread of its own with its own connection, and
// writes them into the documents' entries, a group at a time: the group's notes are taken (deleted) before
// it is drawn, so a document is drawn once even with several programs on the database, and one whose
// content brings the program down is not tried again. A document whose content gives no icons keeps its
// kind's icons; one deleted meanwhile is just forgotten. One per open database;
// QueueIconDrawing finds it by the database's location.
class xIconMaker : public xDocumentWorker
{
public:
    // location is the local database's folder, or a server's connection string.
    xIconMaker(DataSourceType db_type, const QString &location);
    // Stops after the document in progress (the rest stay noted for the next run) and waits for the thread.
    ~xIconMaker() override;

    // Called on the worker's thread when documents' entries got their icons (a few documents at a time).
    using Listener = std::function<void(const QList<int> &doc_ids)>;
    void SetListener(Listener listener);

private:
    void Work(xDbLink &link, const QList<int> &doc_ids) override;
    void WorkFailed(const QList<int> &doc_ids, const QString &message) override;

    Listener listener_;
};
