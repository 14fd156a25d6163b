// Document types read from the doc_typs table: kinds of file names and the file dialog filters.
// Each operation reads the table afresh.
#include "core/store/doc_types.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The text a file name is looked up by in doc_typs.
QString DocTypeExtension(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(u'.');
    return QLocale().toUpper(dot < 0 ? file_name : file_name.mid(dot));
}

} // namespace

std::optional<DocumentKind> DocumentKindOfFile(const QList<xDocTypeRow> &rows, const QString &file_name)
{
    const QString ext = DocTypeExtension(file_name);
    if (ext.isEmpty())
        return std::nullopt;
    for (const xDocTypeRow &r : rows)
        if (r.ext == ext)
            return r.kind;
    return std::nullopt;
}

std::optional<DocumentKind> DocumentKindOfFile(xDbLink &link, const QString &file_name)
{
    const QString ext = DocTypeExtension(file_name);
    if (ext.isEmpty())
        return std::nullopt;
    return DocTypeOfExtension(link, ext);
}

QString ImportFileFilter(xDbLink &link)
{
    QString list = u"All Documents|"_s;
    QString types;
    for (const xDocTypeRow &row : DocumentTypeRows(link)) {
        list += u'*' + row.ext + u';';
        types += u'|' + row.type_name + u"(*"_s + row.ext + u")|*"_s + row.ext;
    }
    return u"All Files(*.*)|*.*|"_s + list + types;
}

QString ExportFileFilter(xDbLink &link, const QString &class_name)
{
    const qsizetype dot = class_name.lastIndexOf(u'.');
    const QString prefix = dot < 0 ? QString() : class_name.left(dot);
    // The prefix is compared here rather than in a LIKE pattern, whose wildcards and case rules differ
    // between engines.
    QString filter;
    for (const xDocTypeRow &row : DocumentTypeRows(link)) {
        if (!row.progid.startsWith(prefix))
            continue;
        filter += row.type_name + u"(*"_s + row.ext + u")|*"_s + row.ext + u'|';
    }
    return filter;
}

namespace {

// Characters Qt accepts inside the parentheses of a dialog filter.
bool QtPatternCharacters(const QString &pattern)
{
    static const QRegularExpression allowed(u"^[a-zA-Z0-9_.,*? +#\\-\\[\\]@{}/!<>$%&=^~:]*$"_s);
    return allowed.match(pattern).hasMatch();
}

// "*.PDF" as "*.pdf", the form people type; "*.*" as "*" so that names without a dot are offered too.
QString PlainPattern(const QString &pattern)
{
    return pattern == u"*.*"_s ? u"*"_s : pattern.toLower();
}

// "Adobe PDF Documents(*.PDF)" as "Adobe PDF Documents": the patterns follow in the filter itself.
QString TypeDescription(const QString &description)
{
    static const QRegularExpression patterns(u"\\(\\s*\\*[^()]*\\)\\s*$"_s);
    const QString plain = QString(description).remove(patterns).trimmed();
    return plain.isEmpty() ? description.trimmed() : plain;
}

} // namespace

QStringList QtFileDialogFilters(const QString &filter_text)
{
    QStringList filters;
    const QStringList parts = filter_text.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        const QStringList given = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (const QString &p : given) {
            const QString trimmed = p.trimmed();
            if (trimmed.isEmpty() || !QtPatternCharacters(trimmed))
                continue;
            const QString plain = PlainPattern(trimmed);
            if (!patterns.contains(plain))
                patterns.append(plain);
        }
        if (patterns.isEmpty())
            continue;
        filters.append(TypeDescription(parts[i]) + u" ("_s + patterns.join(u' ') + u')');
    }
    return filters;
}
