// folioquell-cli-doc: a build tool that writes folioquell-cli's manual page and bash completion from its
// command table. Usage: folioquell-cli-doc DATE MANPAGE COMPLETION (DATE as YYYY-MM-DD).
#include "app/cli/cli_doc.h"
#include "core/shell/paths.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

namespace {

bool Write(const QString &path, const QString &text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        QTextStream(stderr) << "folioquell-cli-doc: cannot write " << path << ": " << f.errorString() << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitApplicationIdentity();
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: folioquell-cli-doc DATE MANPAGE COMPLETION\n";
        return 2;
    }
    const bool ok = Write(args.at(2), CliManPage(QCoreApplication::applicationVersion(), args.at(1))) &&
                    Write(args.at(3), CliBashCompletion());
    return ok ? 0 : 1;
}
