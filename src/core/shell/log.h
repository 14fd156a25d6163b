// Diagnostic log "pvx.log": off unless FOLIOQUELL_LOG=1 is set in the environment.
// One line per message (its bytes and a line feed, no time stamp) in the current directory.
#pragma once

#include <QString>

// Writes the text and a line feed when the log is on; the first logged line of a run creates (or overwrites)
// "pvx.log" in the current directory. Does nothing when the log is off.
void LogLine(const QString &text);

void SetLogEnabled(bool on);
bool LogEnabled();

// Turns the log on when the environment variable FOLIOQUELL_LOG is "1"; the executables call it once at start.
void InitLogFromEnvironment();
