// Discovery of the document classes that can be created: the class table, the templates and the desktop
// applications installed for each MIME type.
#include "core/store/class_discovery.h"

#include "core/store/desktop_apps.h"
#include "core/store/doc_templates.h"

bool ClassHasApplication(const xDocClass &cls)
{
    return !DesktopEntryForMimeType(cls.mimeType).isEmpty();
}

bool ClassInsertable(const xDocClass &cls)
{
    return TemplateAvailable(cls.templateKind) && ClassHasApplication(cls);
}

QList<const xDocClass *> FindInsertableClasses()
{
    QList<const xDocClass *> found;
    for (const xDocClass &cls : DocClasses()) {
        if (ClassInsertable(cls))
            found.append(&cls);
    }
    return found;
}
