// Numbered interface texts and the language file "pvx_rus.lng".
// Component texts of windows are applied by ApplyLanguage (ui/apply_language.h), which reads through here.
#pragma once

#include <QString>

// Full path of the language file in use; empty means built-in texts only.
QString LangPath();
void SetLangPath(const QString &path);

// Where the language file is looked for: beside the program, then in the data directories.
// Returns the first existing "pvx_rus.lng", or the path beside the program when none exists.
QString FindLanguageFile();

// Value of key in [section] of the language file, or def.
QString ReadLangValue(const QString &section, const QString &key, const QString &def);

// Numbered interface text (1001..1062), translated when the language file holds it; empty for an unknown
// number.
QString LangString(int number);

// Why the language file in use is refused (a NUL or other control byte, text that is neither UTF-8 nor
// Windows-1251, a line without "=" in a section), naming the file and the line; empty when it is fine,
// missing or unreadable. A refused file gives no text: the built-in texts are used.
QString LanguageFileProblem();

// Drops the cached file contents, so the next lookup reads the file again (tests, or a changed lang_path).
void ResetLanguageCache();
