// What the SQL check must find (statements, also when split over adjacent literals) and what it must let
// pass (interface texts that use the same words).
#include <QString>

using namespace Qt::StringLiterals;

const QString kCaption = u"Select Folder"_s;
const QString kQuestion = u"Please select the document types that you wish to import from the folder."_s;
const QString kSplit = u"select doc_name "_s
                       u"from doc_refs where doc_id=?"_s;
const char *const kDelete = "delete from referenc where doc_id=?";
