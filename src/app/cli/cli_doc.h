// The manual page and the bash completion of folioquell-cli, written from the same command table as --help
// so the three never disagree. The build writes them with folioquell-cli-doc; the package installs them.
#pragma once

#include <QString>

// The manual page folioquell-cli.1 in man(7) roff, for the given version and release date (YYYY-MM-DD).
QString CliManPage(const QString &version, const QString &date);

// A bash completion script for folioquell-cli: commands, their options, and file or folder names where a
// command or option takes them.
QString CliBashCompletion();
