#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The compiler's raw output read once: each message classified (error, warning, note, linker),
// context lines dropped, the build folder taken out, and tagged as the "errors" file has it.
namespace CompilerMessages {

// What one build said, as the build script kept it.
struct Raw
{
    QByteArray log;      // the compile and link, UTF-8 (the compiler runs in C.UTF-8)
    QByteArray sidePass; // the optimising pass run for uninitialised variables alone
    // How the build folder may be spelled in a message (the compiler may print the physical
    // path of a folder reached through a link); each ends with a separator.
    QStringList folders;
};

// The lines of the "errors" file, without line ends: "错误 Error:", " 警告 warning:",
// " 注意 note:", "未定义 undefined reference", "ld: " for the linker's lines; a main() without
// a type or a void main() is "注意 warning:", a note that does not stop the run. sourceLines
// are the compiled source's, to tell main's line from another function's.
QStringList lines(const Raw &raw, const QStringList &sourceLines);

// The file's bytes: each line ended by CR LF, GB18030.
QByteArray fileBytes(const QStringList &lines);

} // namespace CompilerMessages
