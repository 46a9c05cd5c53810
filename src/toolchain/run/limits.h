#pragma once

#include <QtGlobal>

// Every bound on a build or a run in one place, with the orders between them checked here.
namespace Limits {

// A build (the compiler and the script around it) that takes longer is ended.
constexpr int kBuildMs = 120000;
// A run with no terminal to end it by hand is ended after this long.
constexpr int kRunMs = 10000;
// A run that prints more is ended at once: no beginner's program means to.
constexpr qint64 kOutputBytes = qint64(1) << 20;
constexpr int kOutputMiB = int(kOutputBytes >> 20);
// Resident memory, sampled; address space reserved but never touched does not count.
constexpr qint64 kMemoryBytes = qint64(2) << 30;
// The longest line the pane lays out in one piece: an endless line holds the window for minutes.
constexpr qsizetype kLongestLine = 4096;
// A terminal window that has not connected back by then has failed to start.
constexpr int kWindowStartMs = 10000;

// Stop and the limits let a look at where the program was finish first, for this long at most;
// the samples of that look must end inside it.
constexpr int kBeforeEndMs = 1500;
constexpr int kWhereMs = 1400;
static_assert(kWhereMs < kBeforeEndMs, "the look at where a program was must end inside the grace");

// A program a runtime check stopped waits this long for its values to be read (the check
// helper linked into it is told so at the start of the run); reading them must end inside it.
constexpr int kCheckHoldMs = 10000;
constexpr int kValuesMs = 6000;
static_assert(kValuesMs < kCheckHoldMs, "the values must be read while the stopped program waits");

} // namespace Limits
