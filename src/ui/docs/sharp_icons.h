// Sharper pictures of listed documents for screens with more than one pixel per point. The icons stored with
// each entry are 32 and 16 pixels and stay so; beside them this cache keeps, for the run, pictures made from
// the documents themselves at the size the screen needs: an image or a PDF's first page scaled down, an
// embedded document's class icon drawn from the icon theme. They are made by a document worker.
#pragma once

#include "core/db/kinds.h"

#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <memory>

class xSharpIcons : public QObject
{
    Q_OBJECT
public:
    explicit xSharpIcons(QObject *parent = nullptr);
    ~xSharpIcons() override;

    // The database the pictures are made from (location: the local database's folder, or a server's
    // connection string). Another database forgets every picture; an empty location stops the work.
    void SetSource(DataSourceType db_type, const QString &location);

    // The picture of the document, `side` device pixels square, for this version of it (a text that changes
    // when its content does). Null while it is being made (Ready follows) or when none can be made (the
    // stored icon serves then).
    QPixmap Find(int doc_id, const QString &version, int side);

    // Waits until every picture asked for so far is made (for tests).
    void WaitIdle();

signals:
    // Pictures were made: the lists draw again.
    void Ready();

private:
    class Maker;
    void Deliver(const QString &key, quint64 source, const QImage &picture, const QString &icon_name,
                 int side);

    DataSourceType db_type_ = DataSourceType::Local;
    QString location_;
    quint64 source_ = 0; // changes with the source; results of an older one are dropped
    QCache<QString, QPixmap> pictures_{4000};
    QSet<QString> pending_, failed_;
    std::unique_ptr<Maker> maker_; // the worker of the current source
};
