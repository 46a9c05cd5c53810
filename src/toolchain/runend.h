#pragma once

#include <QString>

// How a run ended, told in the run block's last line: the program's own exit status or the
// signal that ended it, read from what the run script recorded, never guessed from a number;
// or the time limit, or the user's Stop.
namespace RunEnd {

enum class Cause { Program, Stopped, TimeLimit };

// The closing lines of the run block, each preceded by CR LF; empty for a program that
// returned 0. status is the run script's record ("exit N", "signal N NAME", or empty when the
// program did not end by itself); tooLong when the output was cut.
QString closingLines(Cause cause, const QString &status, bool tooLong, int limitSeconds);

} // namespace RunEnd
