#pragma once

#include <QString>
#include <QStringList>

// The debugger, found and started one way by everything that reads a program with it.
namespace Gdb {

// The gdb on the PATH, or empty.
QString find();

// What every start passes before the caller's own arguments (batch or the machine interface):
// no init files of the user's or the system's, and no downloading of the libraries' symbols.
QStringList baseArguments();

} // namespace Gdb
