// Test helper: a database of the Windows program, written with our own dBASE writer: folders (one named in
// Cyrillic, one with a password, one deleted), documents whose contents are stored forms made by the store
// from real files (a PDF, a JPEG photo stored compressed, a .docx embedded as an object, a text file large
// enough to span hundreds of BLOB blocks, an empty PDF), their entries with notes in the table's code page,
// references, counters, a quick document and the original's fifteen document types.
#pragma once

#include "core/db/doc_refs_ops.h"
#include "core/db/kinds.h"
#include "core/db/schema.h"
#include "core/store/doc_saver.h"
#include "core/store/entry_icons.h"
#include "support/dbase_writer.h"
#include "support/exif_jpeg.h"
#include "support/office_fixtures.h"
#include "support/pdf_fixture.h"
#include "support/store_test_util.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace fq_test {

struct WindowsFolder
{
    int id;
    int parent;
    QString name;
    QString access;
};

struct WindowsDocument
{
    int id;
    QList<int> folders; // the first is the folder of its creation
    QString name;
    QString notes;
    QString source;      // the file its content came from (what an export must write again)
    QString export_name; // the file name to export it to
    QString class_name;
    QByteArray stored;
    bool compressed = false;
    QDateTime created;
};

struct WindowsDatabase
{
    QList<WindowsFolder> folders;
    QList<WindowsDocument> documents;
    int folders_counter = 10;
    int documents_counter = 7;
};

// The contents of the documents, made from files written into files_dir.
inline WindowsDatabase WindowsDatabaseContents(const QString &files_dir)
{
    WindowsDatabase w;
    w.folders = {
        {1, 0, QStringLiteral("Letters"), {}},
        {2, 1, QStringLiteral("\u041f\u0438\u0441\u044c\u043c\u0430 \u0438 \u0441\u0447\u0435\u0442\u0430"),
         QStringLiteral("0123456789abcdef0123456789abcdef")},
        {3, -1, QStringLiteral("Scans"), {}}};
    QDir dir(files_dir);
    const QString pdf = dir.filePath(QStringLiteral("letter.pdf"));
    WriteColourPagePdf(pdf, Qt::darkCyan);
    const QString jpg =
        WriteFile(dir.filePath(QStringLiteral("photo.jpg")), exif_jpeg::Jpeg(exif_jpeg::Photo(320, 240, 7)));
    const QString docx =
        WriteFile(dir.filePath(QStringLiteral("report.docx")),
                  fq_office::Docx({QStringLiteral("Quarterly report"), QStringLiteral("Second line")}));
    QByteArray long_text;
    for (int i = 0; long_text.size() < 300000; ++i)
        long_text += "Line " + QByteArray::number(i) + " of a long text that spans many blocks.\r\n";
    const QString txt = WriteFile(dir.filePath(QStringLiteral("long.txt")), long_text);
    const QString empty = WriteFile(dir.filePath(QStringLiteral("empty.pdf")), {});

    struct Source
    {
        QString path;
        bool compress;
    };
    const QList<Source> sources{{pdf, false}, {jpg, true}, {docx, false}, {txt, true}, {empty, false}};
    const QStringList names{QStringLiteral("Letter"), QStringLiteral("Photo"),
                            QStringLiteral("\u041e\u0442\u0447\u0435\u0442"), QStringLiteral("Long text"),
                            QStringLiteral("Empty")};
    const QStringList notes{
        QStringLiteral("Sent on Monday"),
        QStringLiteral("\u0417\u0430\u043c\u0435\u0442\u043a\u0438 \u043e \u0444\u043e\u0442\u043e"),
        QString(), QStringLiteral("Many blocks"), QString()};
    const QList<QList<int>> places{{1}, {2, 3}, {2}, {3}, {1}};
    for (int i = 0; i < sources.size(); ++i) {
        WindowsDocument d;
        d.id = i + 1;
        d.folders = places[i];
        d.name = names[i];
        d.notes = notes[i];
        d.source = sources[i].path;
        d.export_name = QFileInfo(sources[i].path).fileName();
        if (QFileInfo(d.source).size() == 0) {
            d.class_name = QStringLiteral("PVX.PDF.1");
        } else {
            const xNewContent c = MakeFileContent(d.source, sources[i].compress);
            d.class_name = c.class_name;
            d.stored = c.stored;
            d.compressed = c.compressed;
        }
        d.created = QDateTime(QDate(2004, 3, 1 + i), QTime(9, 30 + i, 15, 500));
        w.documents.append(d);
    }
    return w;
}

// The database written as the Windows program's local engine kept it: tables at the level (7 or 4), text in
// Windows-1251. Written beside the live rows: a deleted folder, document, entry and reference.
inline void WriteWindowsDatabase(const QString &dir, const WindowsDatabase &w, int level)
{
    const bool l7 = level == 7;
    const char integer = l7 ? 'I' : 'N';
    const int int_len = l7 ? 4 : 11;
    const char stamp = l7 ? '@' : 'D';
    auto spec = [&](const QList<DbfColumn> &columns) {
        DbfSpec s;
        s.level = level;
        s.language_driver = 0xC9;
        s.code_page = "windows-1251";
        s.block_size = l7 ? 1024 : 512;
        s.columns = columns;
        return s;
    };
    auto when = [&](const QDateTime &t) { return l7 ? QVariant(t) : QVariant(t.date()); };
    auto path = [&](const char *name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    const IconPair icons = BuiltinDocumentIcons(DocumentKind::Ole);

    DbfSpec counters = spec({{"CNTR_NAME", 'C', 20}, {"CNTR_VALUE", integer, int_len}});
    counters.records = {{{QStringLiteral("folders_counter"), w.folders_counter}},
                        {{QStringLiteral("documents_counter"), w.documents_counter}}};
    WriteDbf(path("COUNTERS.DBF"), counters);

    DbfSpec folders = spec({{"F_NAME", 'C', 50},
                            {"F_ID", integer, int_len},
                            {"F_PARENT", integer, int_len},
                            {"F_ACCESS", 'C', 32}});
    for (const WindowsFolder &f : w.folders)
        folders.records.append(
            {{f.name, f.id, f.parent, f.access.isEmpty() ? QVariant() : QVariant(f.access)}});
    folders.records.insert(1, {{QStringLiteral("Deleted folder"), 9, 0, QVariant()}, true});
    WriteDbf(path("FOLDERS.DBF"), folders);

    DbfSpec doc = spec({{"NAME", 'C', 40},
                        {"ID", integer, int_len},
                        {"DOCUMENT", 'B'},
                        {"DOC_TYPE", 'C', 40},
                        {"COMPRESSED", integer, int_len}});
    DbfSpec refs = spec({{"FOLDER_ID", integer, int_len},
                         {"DOC_ID", integer, int_len},
                         {"DOC_NAME", 'C', 80},
                         {"DOC_TYPE", 'C', 30},
                         {"NOTES", l7 ? 'B' : 'M'},
                         {"D_CREATED", stamp},
                         {"D_MODIFIED", stamp},
                         {"L_ICON", 'B'},
                         {"S_ICON", 'B'},
                         {"COMPRESSED", integer, int_len},
                         {"DOC_SIZE", integer, int_len},
                         {"PRINTABLE", integer, int_len}});
    DbfSpec referenc = spec({{"FOLDER_ID", integer, int_len}, {"DOC_ID", integer, int_len}});
    for (const WindowsDocument &d : w.documents) {
        doc.records.append({{d.class_name, d.id, d.stored, QStringLiteral("0"), d.compressed ? 1 : 0}});
        // The empty document has an empty notes BLOB; the others notes or none.
        QVariant notes;
        if (d.stored.isEmpty())
            notes = l7 ? QVariant(QByteArray("")) : QVariant(QStringLiteral(""));
        else if (!d.notes.isEmpty())
            notes =
                l7 ? QVariant(QByteArray(QStringEncoder("windows-1251").encode(d.notes))) : QVariant(d.notes);
        refs.records.append(
            {{d.folders.first(), d.id, d.name, QStringLiteral("Document"), notes, when(d.created),
              when(d.created.addDays(1)), icons.large, d.stored.isEmpty() ? QByteArray("") : icons.small,
              d.compressed ? 1 : 0, d.stored.size(), 1}});
        for (int f : d.folders)
            referenc.records.append({{f, d.id}});
    }
    doc.records.insert(
        2, {{QStringLiteral("PVX.PDF.1"), 6, QByteArray("%PDF-deleted"), QStringLiteral("0"), 0}, true});
    refs.records.insert(
        1, {{1, 6, QStringLiteral("Deleted"), QStringLiteral("Document"), QVariant(),
             when(w.documents[0].created), when(w.documents[0].created), QVariant(), QVariant(), 0, 12, 1},
            true});
    referenc.records.append({{1, 6}, true});
    WriteDbf(path("DOC.DBF"), doc);
    WriteDbf(path("DOC_REFS.DBF"), refs);
    WriteDbf(path("REFERENC.DBF"), referenc);

    DbfSpec fastdocs = spec({{"NAME", 'C', 40}, {"PROGID", 'C', 40}, {"ICON", 'B'}});
    fastdocs.records = {{{QStringLiteral("Word document"), QStringLiteral("Word.Document"), icons.small}}};
    WriteDbf(path("FASTDOCS.DBF"), fastdocs);

    DbfSpec types = spec({{"DOC_EXT", 'C', 6},
                          {"DOC_TYPE", integer, int_len},
                          {"TYPE_NAME", 'C', 40},
                          {"PROGID", 'C', 40},
                          {"USE_EXTED", integer, int_len},
                          {"EXTED_CMD", 'C', 200}});
    for (const xDefaultDocType &t : DefaultDocumentTypes().mid(0, kOriginalDocumentTypes))
        types.records.append(
            {{t.ext, DocumentKindCode(t.type), t.type_name, t.progid, 0, QStringLiteral("0")}});
    WriteDbf(path("DOC_TYPS.DBF"), types);
    // An index the conversion never reads.
    WriteFile(path("DOC.MDX"), QByteArray(2048, '\x07'));
}

} // namespace fq_test
