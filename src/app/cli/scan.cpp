// folioquell-cli commands of scanning: list the scanners, and scan one page as an image document or pages
// as one PDF document into a folder, with the text of what was scanned recognised before the command ends.
#include "app/cli/cli.h"

#include "core/db/folder_ops.h"
#include "core/scan/scan_pdf.h"
#include "core/scan/scan_session.h"
#include "core/search/recognition_queue.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"

using namespace Qt::StringLiterals;

namespace {

// How long the command waits for the recognition of what it stored.
constexpr int kRecognitionWaitMs = 10 * 60 * 1000;

int RunDevices(xCliContext &ctx)
{
    // Prints one tab-separated line per scanner. When none is found, only a message goes to err
    // and the exit status is still 0, so listing never fails.
    const QList<xScanDevice> devices = ListScanDevices();
    for (const xScanDevice &d : devices)
        ctx.out << d.name << '\t' << d.vendor << '\t' << d.model << '\t' << d.type << '\n';
    ctx.out.flush();
    if (devices.isEmpty()) {
        ctx.err << "No scanner was found\n";
        ctx.err.flush();
    }
    return 0;
}

QString PickDevice(xCliContext &ctx)
{
    // A --device value is used as given, without being checked against the list. Without it, there
    // must be exactly one scanner: none or several throws, and the error for several names them
    // all.
    if (ctx.IsSet(u"device"_s))
        return ctx.Value(u"device"_s);
    const QList<xScanDevice> devices = ListScanDevices();
    if (devices.isEmpty())
        throw xError(u"No scanner was found"_s);
    if (devices.size() > 1) {
        QStringList names;
        for (const xScanDevice &d : devices)
            names.append(d.name);
        throw xError(u"Several scanners were found; name one with --device: "_s + names.join(u", "_s));
    }
    return devices.first().name;
}

int RunScan(xCliContext &ctx)
{
    // The options are checked before the database is opened. The folder is then checked before any
    // scanner is touched, so a wrong folder fails without a scan.
    if (!ctx.IsSet(u"folder"_s) || !ctx.IsSet(u"name"_s))
        throw xError(u"scan needs --folder ID and --name NAME"_s);
    const int folder_id = ctx.IntValue(u"folder"_s);
    const QString name = ctx.Value(u"name"_s);
    if (name.trimmed().isEmpty())
        throw xError(u"The document name must not be empty"_s);
    const bool pdf = ctx.IsSet(u"pdf"_s);
    if (ctx.IsSet(u"pages"_s) && !pdf)
        throw xError(u"--pages goes with --pdf"_s);
    // When --pages is absent, this is 0.
    const int pages_wanted = ctx.IsSet(u"pages"_s) ? ctx.IntValue(u"pages"_s) : 0;
    if (ctx.IsSet(u"pages"_s) && pages_wanted < 1)
        throw xError(u"--pages must be 1 or more"_s);

    xScanSettings settings;
    if (ctx.IsSet(u"resolution"_s))
        settings.resolution = ctx.IntValue(u"resolution"_s);
    // Checked after the optional override, so a value below 1, whether it comes from the default
    // settings or from --resolution, is refused.
    if (settings.resolution < 1)
        throw xError(u"--resolution must be 1 or more"_s);
    // ParseScanMode writes through the pointer and returns false for an unknown mode name.
    if (ctx.IsSet(u"mode"_s) && !ParseScanMode(ctx.Value(u"mode"_s), &settings.mode))
        throw xError(u"--mode must be Color, Gray or Lineart"_s);

    xDocDatabase &db = ctx.Database();
    if (!FolderExists(db, folder_id))
        throw xError(u"There is no folder with the identifier %1"_s.arg(folder_id));

    settings.device = PickDevice(ctx);
    const xDeviceOptions options = ReadDeviceOptions(settings.device);
    // An explicit source must be one of those the device reports.
    if (ctx.IsSet(u"source"_s)) {
        settings.source = ctx.Value(u"source"_s);
        if (!options.sources.contains(settings.source))
            throw xError(u"The scanner has no source \"%1\"; it offers: %2"_s.arg(
                settings.source, options.sources.join(u", "_s)));
    } else if (pdf && !FeederSource(options.sources).isEmpty()) {
        settings.source = FeederSource(options.sources);
    }
    // Uses the chosen source, or the device's own current source when none was chosen. For
    // example, --pdf on a device with a feeder picks the feeder above, so feeder is true here.
    const bool feeder = IsFeederSource(settings.source.isEmpty() ? options.source : settings.source);

    // A PDF takes the feeder's pages (all, or at most --pages); from a flatbed --pages scans come one
    // after another.
    QList<xScannedPage> pages;
    // Called once per delivered page. It keeps the image with its dpi and reports the running
    // count on err.
    auto take = [&](const QImage &page, int dpi) {
        pages.append({page, dpi});
        ctx.err << "Page " << pages.size() << " scanned\n";
        ctx.err.flush();
    };
    if (!pdf) {
        // One scan; only pages.first() is stored below, even if more pages arrive.
        RunScanBlocking(settings, take);
    } else if (feeder) {
        // Feeder: a single run takes up to pages_wanted pages, and 0 (no --pages) means all of
        // them.
        settings.max_pages = pages_wanted;
        RunScanBlocking(settings, take);
    } else {
        // Flatbed: std::max(1, pages_wanted) separate scans. --pdf alone scans once; --pages 3
        // scans three times.
        for (int i = 0; i < std::max(1, pages_wanted); ++i)
            RunScanBlocking(settings, take);
    }
    // Thrown before anything touches the store, so an empty scan leaves the database unchanged.
    if (pages.isEmpty())
        throw xError(u"The scanner delivered no page; nothing was stored"_s);

    xRegValues reg_vals;
    reg_vals.Load();
    // Created before the document is stored. When it is null, there is nothing to wait for below.
    const std::unique_ptr<xTextRecognizer> recognizer =
        MakeTextRecognizer(reg_vals, db.db_type(), db.Location());
    xOleDocSaver saver(*db.ds_d_cont());
    // Compression comes only from the user's setting; scan has no --compress option.
    xDocTarget target{saver, *db.ds_refs(), *db.ds_docs(), reg_vals.AsBoolean(u"use_compression"_s)};
    const QString notes = ctx.Value(u"notes"_s);
    const int id =
        pdf ? AddScannedPdf(target, name, notes, folder_id, PdfFromScannedPages(pages), pages.first().image)
            : AddDocumentFromScanner(target, name, notes, folder_id, pages.first().image);
    ctx.out << id << '\n';
    ctx.out.flush();
    ExtractStoredTexts(ctx, *db.Link(), QList<int>{id});
    // The command waits up to ten minutes. Giving up only prints a message, and the exit status
    // stays 0.
    if (recognizer && !recognizer->WaitIdle(kRecognitionWaitMs)) {
        ctx.err << "The text of the scan is still being recognised; it was given up\n";
        ctx.err.flush();
    }
    return 0;
}

} // namespace

void AddScanCliCommands(std::vector<xCliCommand> &commands)
{
    // Takes no options.
    commands.push_back({u"devices"_s,
                        QString(),
                        u"list the scanners: name, vendor, model and type, tab-separated"_s,
                        RunDevices,
                        {},
                        0,
                        0});
    // --device expects the first column that devices prints.
    commands.push_back(
        {u"scan"_s,
         QString(),
         u"scan a page as an image document (or pages as one PDF document) of a folder; prints its identifier"_s,
         RunScan,
         {QCommandLineOption(u"folder"_s, u"the folder that receives the document (required)"_s, u"ID"_s),
          QCommandLineOption(u"name"_s, u"the document's name (required)"_s, u"NAME"_s),
          QCommandLineOption(u"notes"_s, u"the document's notes"_s, u"TEXT"_s),
          QCommandLineOption(u"device"_s, u"the scanner, as 'devices' names it (default: the only one)"_s,
                             u"DEV"_s),
          QCommandLineOption(u"resolution"_s, u"dots per inch (default 150)"_s, u"DPI"_s),
          QCommandLineOption(u"mode"_s, u"Color (default), Gray or Lineart"_s, u"MODE"_s),
          QCommandLineOption(u"source"_s, u"the scanner's source, e.g. Flatbed or ADF"_s, u"NAME"_s),
          QCommandLineOption(u"pdf"_s,
                             u"store the pages as one PDF document (from the feeder when there is one)"_s),
          QCommandLineOption(u"pages"_s, u"with --pdf: at most N pages from the feeder, or N flatbed scans"_s,
                             u"N"_s)},
         0,
         0});
}
