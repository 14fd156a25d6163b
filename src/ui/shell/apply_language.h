// Applies the language file to a window: every component's texts by its objectName.
#pragma once

#include <QString>

class QObject;

// Runs TranslateComponent on the form with the form's objectName as section and no parent prefix.
void ApplyLanguage(QObject *form);
void TranslateComponent(QObject *component, const QString &section, const QString &parent_prefix);

// Sets a component's caption (window title, button/label/action text, group box title, ...).
void SetCaption(QObject *component, const QString &caption);
// Sets a hint "Tool tip|Status bar text": the part before "|" is the tool tip, the part after it the
// status tip (a hint without "|" is both).
void SetHint(QObject *component, const QString &hint);
