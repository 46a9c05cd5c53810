#pragma once

#include <QString>
#include <QStringView>

// The student's source as the workspace holds it and as the compiler, the runtime checks and
// gdb name it.
namespace SourceFile {

inline QString name() { return QStringLiteral("temp.c"); }

// Whether a file named by a message, a report or a frame is that source: the name itself, or
// the name in any folder (a frame may carry the build's folder, in either kind of separator).
bool isStudents(QStringView file, QStringView source = name());

} // namespace SourceFile
