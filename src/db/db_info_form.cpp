// Window Tdb_info.
#include "db/db_info_form.h"

// Builds no widgets; ApplyLanguage takes this object name as section.
Tdb_info::Tdb_info(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("db_info"));
    setWindowTitle(QStringLiteral("Database Information"));
}
