// The list of document classes a new document can be made of, each with its icon and user type name, as
// the "New document" and "Document Type" dialogs show it.
#pragma once

#include "core/db/quick_docs.h"
#include "core/store/doc_classes.h"
#include "core/store/ico_format.h"

#include <QIcon>
#include <QList>
#include <QListWidget>

class xClassList : public QListWidget
{
    Q_OBJECT
public:
    explicit xClassList(QWidget *parent = nullptr);

    // Finds the insertable classes afresh (under the hourglass) and lists them; the first one is selected.
    // Returns how many there are.
    int Fill();
    // The selected class, or nullptr.
    const xDocClass *SelectedClass() const;
    // The icons the selected class is listed with (empty without a selection).
    IconPair SelectedIcons() const;
    // What the empty list says: no installed application handles a type that can be created.
    static QString EmptyText();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<const xDocClass *> classes_;
    QList<IconPair> icons_;
};

// The icon of a quick document: its stored one, or its class's when the stored one cannot be read.
QIcon QuickDocumentIcon(const xQuickDoc &doc);
