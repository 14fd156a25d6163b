// The text tests of the search: the contains test, the whole-word test with its 25 delimiters, the
// spreadsheet cell test, and the upper-casing both the tests and the text index use.
#pragma once

#include <QString>
#include <QStringView>

// Upper case by the rules of the program's locale (QLocale()): "straße" -> "STRASSE", and in a Turkish
// locale "i" -> "İ". The text index stores text folded by exactly this function.
QString FoldCase(const QString &text);
// What FoldCase depends on (locale and library version); stored beside the folded texts so that a change
// makes them fold again.
QString FoldIdentity();

// Whether c is one of the 25 characters that end a word for MatchWholeWord.
bool IsWordDelimiter(QChar c);

// The contains test: with case_insensitive both texts are folded first, otherwise the keyword is sought as
// typed. An empty keyword never occurs.
bool ContainsText(const QString &text, const QString &keyword, bool case_insensitive);
// The same on a text already folded, with the keyword already folded.
bool ContainsFolded(QStringView folded_text, QStringView folded_keyword);

// The whole-word test: true when the text equals the keyword, else when an occurrence of the keyword starts
// the text or follows a delimiter and ends the text or is followed by one ("xtest test" holds "test" as a
// whole word). Both are folded first with case_insensitive.
bool MatchWholeWord(const QString &text, const QString &keyword, bool case_insensitive);

// Spreadsheet text holds one cell per line. A keyword matches when some cell holds it, whatever its case;
// an empty keyword, or one with a line break (which could only span cells), never does.
bool SheetContains(const QString &sheet_text, const QString &keyword);
bool SheetContainsFolded(QStringView folded_sheet_text, QStringView folded_keyword);
