// Document types read from the doc_typs table: kinds of file names and the file dialog filters.
// Each operation reads the table afresh with its own statement.
#include "core/store/doc_types.h"

#include "core/db/db_link.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// The text a file name is looked up by in doc_typs.
QString DocTypeExtension(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(u'.');
    return QLocale().toUpper(dot < 0 ? file_name : file_name.mid(dot));
}

} // namespace

QList<xDocTypeRow> DocumentTypeRows(xDbLink &link)
{
    QList<xDocTypeRow> rows;
    QSqlQuery q = link.Exec(u"select doc_ext, doc_type, type_name from doc_typs"_s);
    while (q.next()) {
        const QString ext = q.value(0).toString();
        rows.append({ext, DocTypeKind(q.value(1).toInt(), ext), q.value(2).toString()});
    }
    return rows;
}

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
    QSqlQuery q = link.Exec(u"select doc_type from doc_typs where doc_ext=?"_s, {ext});
    return q.next() ? DocTypeKind(q.value(0).toInt(), ext) : std::nullopt;
}

QString ImportFileFilter(xDbLink &link)
{
    QString list = u"All Documents|"_s;
    QString types;
    QSqlQuery q = link.Exec(u"select doc_ext, type_name from doc_typs"_s);
    while (q.next()) {
        const QString ext = q.value(0).toString();
        list += u'*' + ext + u';';
        types += u'|' + q.value(1).toString() + u"(*"_s + ext + u")|*"_s + ext;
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
    QSqlQuery q = link.Exec(u"select doc_ext, type_name, progid from doc_typs"_s);
    while (q.next()) {
        if (!q.value(2).toString().startsWith(prefix))
            continue;
        const QString ext = q.value(0).toString();
        filter += q.value(1).toString() + u"(*"_s + ext + u")|*"_s + ext + u'|';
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
