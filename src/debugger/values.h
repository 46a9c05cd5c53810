#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the 变量 panel shows of one variable, a struct field or an array cell.
struct DebugVariable
{
    enum class Kind { Plain, Text, Array, Struct, Pointer };
    QString name;  // "sum", "[3]", "x"
    QString path;  // the expression that reaches it: "a", "a[3]", "p.x"
    QString type;
    QString value; // as shown
    Kind kind = Kind::Plain;
    bool argument = false;
    bool changed = false;       // differs from the last stop in the same frame
    bool uninitialized = false; // holds the pattern the compiler fills unset variables with
    int total = 0;              // an array's cell count; children hold the first cells
    QList<DebugVariable> children;
};

// One frame of the call stack as listed.
struct DebugFrame
{
    int level = 0;     // 0 the innermost
    QString function;
    int line = 0;      // in the student's source; 0 elsewhere
    bool own = false;  // in the student's source
    int skipped = 0;   // >0: a stand-in for that many frames left out of the list
    QStringList folded; // a stand-in for these library frames in a row, innermost first
};

// Turning gdb's values into what C shows.
namespace ValueText {

// "65 'A'" of a char type as "'A' (65)"; other values as gdb gives them.
QString scalar(const QString &gdbValue, const QString &type);
// True when the value is the byte pattern 0xFE… the compiler fills a never-set variable with.
bool isUnsetPattern(const QString &gdbValue, const QString &type);
// The bytes of a char array or string, as a C string literal up to the first NUL: GB18030
// text as itself, any byte that is not part of a character as \xNN.
QString text(const QByteArray &bytes);
// gdb's hex dump ("6162") as bytes.
QByteArray fromHex(const QString &hex);
bool isCharType(const QString &type);
bool isPointerType(const QString &type);

} // namespace ValueText
