// folioquell-cli search and reindex: the search dialog's search from the command line, and the extraction
// (and recognition) of the documents' texts that are missing or stale (or all of them); the extraction that
// ends the commands storing documents.
#include "app/cli/cli.h"

#include "core/db/text_table.h"
#include "core/search/recognition_queue.h"
#include "core/search/search.h"
#include "core/search/text_store.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The languages of the user's settings that pictures and scanned pages are read in.
QString SettingsOcrLanguages()
{
    // Loads the user's settings fresh on each call, and OcrLanguages derives the language string
    // from them.
    xRegValues settings;
    settings.Load();
    return OcrLanguages(settings);
}

// A progress line on a terminal ("Extracting text: 12/40"), nothing when the output is not one; the line
// ends when the work does, or at the latest when the object goes.
class ProgressLine
{
public:
    // Whether the line is drawn is decided from the process's stderr descriptor itself, not from
    // the device behind ctx.err.
    explicit ProgressLine(xCliContext &ctx, const char *what = "Extracting text")
        : ctx_(ctx), what_(what), shown_(isatty(fileno(stderr)))
    {
    }
    ~ProgressLine() { End(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    std::function<void(int, int)> Step()
    {
        // Not on a terminal, Step returns an empty std::function, so callees receive no progress
        // callback at all.
        if (!shown_)
            return {};
        // Captures this, so the callback must not be called after its ProgressLine is gone.
        return [this](int done, int total) {
            // A total of 0 or less prints nothing, so empty work leaves no line behind.
            if (total <= 0)
                return;
            ctx_.err << '\r' << what_ << ": " << done << '/' << total;
            ctx_.err.flush();
            // open_ records whether the line still lacks its newline. Reaching done == total ends
            // the line at once, so 40/40 prints the newline and End then adds nothing.
            open_ = done < total;
            if (!open_) {
                ctx_.err << '\n';
                ctx_.err.flush();
            }
        };
    }
    void End()
    {
        // Adds the newline only when the last step left the line open, for example when work
        // stopped at 12/40.
        if (open_) {
            ctx_.err << '\n';
            ctx_.err.flush();
            open_ = false;
        }
    }

private:
    xCliContext &ctx_;
    const char *what_;
    bool shown_;
    bool open_ = false;
};

int RunSearchCommand(xCliContext &ctx)
{
    xSearchOptions o;
    o.keyword = ctx.args.value(0);
    // Names and notes are searched unless excluded, matching is case-insensitive by default, and
    // each content kind is searched only when its option is given.
    o.in_name = !ctx.IsSet(u"no-name"_s);
    o.in_notes = !ctx.IsSet(u"no-notes"_s);
    o.case_insensitive = !ctx.IsSet(u"case-sensitive"_s);
    o.whole_words = ctx.IsSet(u"whole-words"_s);
    o.word = ctx.IsSet(u"word"_s);
    o.excel = ctx.IsSet(u"excel"_s);
    o.presentations = ctx.IsSet(u"presentations"_s);
    o.pdf = ctx.IsSet(u"pdf"_s);
    o.images = ctx.IsSet(u"images"_s);
    // OCR languages are loaded only when PDFs or images are searched.
    if (o.pdf || o.images)
        o.ocr_languages = SettingsOcrLanguages();
    if (ctx.IsSet(u"folder"_s)) {
        o.selected_folder = true;
        o.folder_id = ctx.IntValue(u"folder"_s);
        o.include_subfolders = ctx.IsSet(u"subfolders"_s);
    } else if (ctx.IsSet(u"subfolders"_s)) {
        // --subfolders without --folder is refused rather than ignored.
        throw xError(u"--subfolders needs --folder"_s);
    }
    xDocDatabase &db = ctx.Database();
    ProgressLine line(ctx);
    const QList<int> ids = RunSearch(*db.Link(), o, {}, line.Step());
    // The line is ended before any result is printed, so the first result does not share the
    // progress line.
    line.End();
    for (const xDocListRow &r : SearchResultRows(db.Link(), ids))
        ctx.out << r.doc_id << '\t' << r.name << '\t' << r.type << '\n';
    ctx.out.flush();
    return 0;
}

int RunReindex(xCliContext &ctx)
{
    xDocDatabase &db = ctx.Database();
    xDbLink &link = *db.Link();
    // Table preparation and orphan removal run before PendingTextWork, so the work list is
    // computed from the prepared tables.
    EnsureTextTables(link);
    EnsureTextsFolded(link);
    RemoveOrphanTexts(link);
    const QString languages = SettingsOcrLanguages();
    QSet<xContentKind> kinds = ExtractedContentKinds();
    // Images are added to the extracted kinds so that their text recognition is queued as well.
    kinds.insert(xContentKind::Image);
    // --all passes true to redo every document; std::nullopt applies no document filter.
    const QList<xTextWork> work = PendingTextWork(link, kinds, ctx.IsSet(u"all"_s), std::nullopt, languages);
    {
        // Each pass has its own ProgressLine in its own scope, so the extraction line is ended by
        // its destructor before the recognition line starts.
        ProgressLine line(ctx);
        ExtractTexts(link, work, {}, line.Step(), {}, languages);
    }
    {
        ProgressLine line(ctx, "Recognising text");
        RecogniseTexts(link, work, languages, line.Step());
    }
    const int without = CountTexts(link, kTextFailed);
    // work.size() counts the documents worked on, whether or not text was found; the failures are
    // counted separately in without.
    ctx.out << work.size() << " documents extracted; " << without << " documents have no text\n";
    ctx.out.flush();
    return 0;
}

} // namespace

void ExtractStoredTexts(xCliContext &ctx, xDbLink &link, const std::optional<QList<int>> &ids)
{
    // std::nullopt means no filter. An empty list means nothing was stored, so the function
    // returns without touching the database.
    if (ids && ids->isEmpty())
        return;
    // An xError becomes a warning and nothing more. This function returns void, so the calling
    // command's exit status is unaffected.
    try {
        std::optional<QSet<int>> only;
        if (ids)
            only = QSet<int>(ids->begin(), ids->end());
        // Scanned pages of PDFs are read in the languages of the recognition the command runs, if any.
        const QString languages = RunningRecognitionLanguages(link);
        // false: only documents whose text is pending, not every document, restricted to only when
        // ids were given.
        const QList<xTextWork> work = PendingTextWork(link, ExtractedContentKinds(), false, only, languages);
        if (work.isEmpty())
            return;
        ProgressLine line(ctx);
        ExtractTexts(link, work, {}, line.Step(), {}, languages);
    } catch (const xError &e) {
        ctx.err << "warning: the text of the documents was not extracted (the next search extracts it): "
                << e.message() << '\n';
        ctx.err.flush();
    }
}

void AddSearchCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back(
        {u"search"_s,
         u"KEYWORD"_s,
         u"find documents by name, notes and content as the search dialog does; prints "
         u"id<TAB>name<TAB>type per document found"_s,
         RunSearchCommand,
         {QCommandLineOption(u"no-name"_s, u"do not search document names"_s),
          QCommandLineOption(u"no-notes"_s, u"do not search document notes"_s),
          QCommandLineOption(u"case-sensitive"_s, u"match the keyword's case"_s),
          QCommandLineOption(u"whole-words"_s, u"whole words only"_s),
          QCommandLineOption(u"word"_s, u"search in word-processor documents (.doc, .docx, .odt, .rtf) and "
                                        u"text files (.txt, .csv, .md)"_s),
          QCommandLineOption(u"excel"_s, u"search in spreadsheets (.xls, .xlsx, .ods), cells A1:Z500"_s),
          QCommandLineOption(u"presentations"_s,
                             u"search in presentations (.ppt, .pptx, .odp): slides and notes"_s),
          QCommandLineOption(u"pdf"_s,
                             u"search in PDF documents (with the recognised text of scanned pages)"_s),
          QCommandLineOption(u"images"_s, u"search in the recognised text of images"_s),
          QCommandLineOption(u"folder"_s, u"only documents in the folder ID"_s, u"ID"_s),
          QCommandLineOption(u"subfolders"_s, u"with --folder: and in every folder below it"_s)},
         1,
         1});
    commands.push_back(
        {u"reindex"_s,
         QString(),
         u"extract the text of documents whose text is missing or stale and recognise that of images and "
         u"scanned pages (--all: of every document)"_s,
         RunReindex,
         {QCommandLineOption(u"all"_s, u"extract every document's text again"_s)},
         0,
         0});
}
