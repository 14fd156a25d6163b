// Entry point of folioquell-cli, the headless command line.
// All the work is in app/cli.cpp; this only sets up the application and the streams.
#include "app/cli/cli.h"
#include "core/shell/paths.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitApplicationIdentity();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunCli(app.arguments().mid(1), out, err);
}
