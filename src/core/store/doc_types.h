// Document types: the doc_typs table's answers for a file name (its kind) and the filters of the import
// and export file dialogs, in the table's own "description|patterns|..." text and as Qt dialog filters.
#pragma once

#include "core/db/doc_typs_table.h"

#include <QString>
#include <QStringList>
#include <optional>

class xDbLink;

// The doc_type of the file's extension (from its last "." to the end, dot included, upper case; a name
// without a "." is taken whole), or none (not a document type) when it has no row, its code is 0 or the
// extension is empty. The extension is a bound parameter, so any character in it is harmless.
std::optional<DocumentKind> DocumentKindOfFile(xDbLink &link, const QString &file_name);

// DocumentKindOfFile answered from rows read before.
std::optional<DocumentKind> DocumentKindOfFile(const QList<xDocTypeRow> &rows, const QString &file_name);

// "All Files(*.*)|*.*|All Documents|*.EXT;...|Type name(*.EXT)|*.EXT..." over every row in table order.
QString ImportFileFilter(xDbLink &link);

// "Type name(*.EXT)|*.EXT|" for every row whose progid begins with the class name's prefix (the text
// before its last "."; empty for a name without one, which selects every row). Empty when none match.
QString ExportFileFilter(xDbLink &link, const QString &class_name);

// The same filter text as Qt file dialog filters ("Type name (patterns)"), one per entry: the type name
// without the patterns the table writes into it, and the patterns in lower case ("Adobe PDF
// Documents(*.PDF)|*.PDF" becomes "Adobe PDF Documents (*.pdf)"); "*.*" becomes "*" so that names without a
// dot are offered too. Qt's file dialog matches them in any letter case.
QStringList QtFileDialogFilters(const QString &filter_text);
