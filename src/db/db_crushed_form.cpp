// Window Tdb_crushed.
#include "db/db_crushed_form.h"

// Builds no widgets; ApplyLanguage takes this object name as section.
Tdb_crushed::Tdb_crushed(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("db_crushed"));
    setWindowTitle(QStringLiteral("Exception"));
}
