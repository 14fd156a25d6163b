// The Properties dialog ("prp_dialog") of a document of any kind: its name, type and own file name, a
// picture's format and size or a PDF's pages or an office document's class, its sizes (the file's own and
// as stored), its dates and the folders it is placed in.
#pragma once

class QWidget;
struct xDocProperties;

// Shows the dialog over owner until it is closed.
void ShowDocumentProperties(QWidget *owner, const xDocProperties &properties);
