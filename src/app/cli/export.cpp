// folioquell-cli export: writes one document to a file, as the window's Export does, to the path as given
// (an image in the format its extension names, a PDF as its bytes, an object as its native file).
#include "app/cli/cli.h"

#include "core/shell/errors.h"
#include "core/store/doc_export.h"
#include "core/store/doc_saver.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

int RunExport(xCliContext &ctx)
{
    const int id = CliNumber(ctx.args[0], u"The document identifier"_s);
    xDocDatabase &db = ctx.Database();
    xOleDocSaver saver(*db.ds_d_cont());
    const QString path = QDir::current().absoluteFilePath(ctx.args[1]);
    if (!ExportDocument(saver, id, path))
        throw xError(u"There is no document with the identifier %1"_s.arg(id));
    ctx.out << QDir::toNativeSeparators(path) << '\n';
    ctx.out.flush();
    return 0;
}

} // namespace

void AddExportCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back(
        {u"export"_s,
         u"ID PATH"_s,
         u"write a document to a file (an image in the format PATH's extension names, a PDF as "
         u"its bytes, an embedded document as its native file unless PATH names another type)"_s,
         RunExport,
         {},
         2,
         2});
}
