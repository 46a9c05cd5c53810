#pragma once

#include "toolchain/run/runsession.h"
#include "toolchain/run/runtexts.h"

#include <QString>

// How a run ended, told in the run block's last lines: the program's own exit status or the
// signal that ended it, from its wait status, never guessed from a number; or a limit, the
// user's Stop, or the terminal window closed under it.
namespace RunEnd {

// The closing lines of the run block, each preceded by CR LF; empty for a program that
// returned 0.
QString closingLines(const RunSession::Result &result);

// The run's table of words (Result::texts), read now; Wrenpad's own where it cannot be read.
RunTexts texts(const RunSession::Result &result);

} // namespace RunEnd
