// Applies the language file to a window: every component's texts by its objectName.
#pragma once

#include <QString>

class QObject;

// Runs TranslateComponent on the form with the form's objectName as section and no parent prefix.
void ApplyLanguage(QObject *form);
void TranslateComponent(QObject *component, const QString &section, const QString &parent_prefix);
