// The text tests of the search and the upper-casing they share with the text index.
#include "core/search/text_match.h"

#include <QLibraryInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// Locales with upper-casing rules of their own (Turkish and Azerbaijani dotted I, Lithuanian dots, Greek
// accents) go through the locale's mapping; every other locale upper-cases as Unicode's default mapping
// does, which Qt applies much faster.
bool LocaleHasOwnCasing()
{
    switch (QLocale().language()) {
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
    case QLocale::Lithuanian:
    case QLocale::Greek:
        return true;
    default:
        return false;
    }
}

} // namespace

QString FoldCase(const QString &text)
{
    return LocaleHasOwnCasing() ? QLocale().toUpper(text) : text.toUpper();
}

QString FoldIdentity()
{
    const QString rules =
        LocaleHasOwnCasing() ? u"QLocale::toUpper "_s + QLocale().bcp47Name() : u"QString::toUpper"_s;
    return rules + u" Qt "_s + QLibraryInfo::version().toString();
}

bool IsWordDelimiter(QChar c)
{
    switch (c.unicode()) {
    case 32:
    case 44:
    case 46:
    case 59:
    case 58:
    case 60:
    case 62:
    case 96:
    case 126:
    case 47:
    case 92:
    case 33:
    case 64:
    case 35:
    case 36:
    case 37:
    case 94:
    case 38:
    case 42:
    case 40:
    case 41:
    case 34:
    case 39:
    case 10:
    case 13:
        return true;
    default:
        return false;
    }
}

bool ContainsFolded(QStringView folded_text, QStringView folded_keyword)
{
    return !folded_keyword.isEmpty() && folded_text.contains(folded_keyword);
}

bool ContainsText(const QString &text, const QString &keyword, bool case_insensitive)
{
    if (keyword.isEmpty())
        return false;
    if (case_insensitive)
        return ContainsFolded(FoldCase(text), FoldCase(keyword));
    return text.contains(keyword);
}

bool MatchWholeWord(const QString &text, const QString &keyword, bool case_insensitive)
{
    const QString t = case_insensitive ? FoldCase(text) : text;
    const QString k = case_insensitive ? FoldCase(keyword) : keyword;
    if (t == k)
        return true;
    // An empty keyword has no occurrence (only an equal, empty text matches it).
    if (k.isEmpty())
        return false;
    // Any occurrence between delimiters (or the text's ends) is a whole word.
    for (qsizetype at = t.indexOf(k); at >= 0; at = t.indexOf(k, at + 1)) {
        const qsizetype end = at + k.size();
        const bool starts = at == 0 || IsWordDelimiter(t.at(at - 1));
        const bool ends = end == t.size() || IsWordDelimiter(t.at(end));
        if (starts && ends)
            return true;
    }
    return false;
}

bool SheetContainsFolded(QStringView folded_sheet_text, QStringView folded_keyword)
{
    if (folded_keyword.isEmpty() || folded_keyword.contains(u'\n'))
        return false;
    return folded_sheet_text.contains(folded_keyword);
}

bool SheetContains(const QString &sheet_text, const QString &keyword)
{
    return SheetContainsFolded(FoldCase(sheet_text), FoldCase(keyword));
}
