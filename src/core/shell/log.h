// Diagnostic log "pvx.log": off unless FOLIOQUELL_LOG=1 is set in the environment.
// One line per message (its bytes and a line feed, no time stamp) in the current directory.
#pragma once

#include <QString>

// Writes the text and a line feed when the log is on; the first logged line of a run creates (or overwrites)
// "pvx.log" in the current directory, readable by its owner only. A "pvx.log" that is a symbolic link or
// not a plain file is left alone and nothing is logged. Does nothing when the log is off.
void LogLine(const QString &text);

// Closes "pvx.log"; the next logged line opens it again (and starts it afresh).
void CloseLog();

void SetLogEnabled(bool on);
bool LogEnabled();

// Turns the log on when the environment variable FOLIOQUELL_LOG is "1"; the executables call it once at
// start.
void InitLogFromEnvironment();
