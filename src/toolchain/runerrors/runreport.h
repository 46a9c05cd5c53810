#pragma once

#include <QString>
#include <QStringList>

// What the compiler's runtime checks said when they stopped a program, read from their English
// report: the kind of fault, the line of the student's source, and the names and numbers the
// report gives. Only the first report counts.
struct RunReport
{
    enum class Kind {
        None,           // no report found
        ArrayIndex,     // an array's index outside it (local, global or allocated)
        StringOverflow, // a library function wrote past the end of an array (strcpy, gets, …)
        NullPointer,
        WildPointer,
        UseAfterFree,
        DoubleFree,
        BadFree,        // free of an address that malloc never gave
        DivideByZero,
        Overflow,       // signed integer overflow
        StackOverflow,
        LibraryNull,    // a null pointer handed to a library function
        LibraryCrash,   // a crash inside a library function: the calling line is named
        ScopeEnded,     // a variable used after its block or function ended
        Overlap,        // a copy whose source and destination overlap
        NegativeSize,   // a library function given a negative length
        HugeAllocation, // malloc and friends asked for more than can be had
        Shift,          // a shift by too much, by a negative count, or of a negative value
        VlaBound,       // a variable-length array of length 0 or less
        InvalidValue,   // a bool or enum holding a value it cannot have
        Misaligned,     // an address not aligned for its type
        PointerOverflow,// pointer arithmetic that wrapped, or an offset added to NULL
        Unreachable,
        FloatCast,      // a floating value too large for the integer it is converted to
        ObjectSize,     // an access through a pointer to less memory than its type
        Other
    };

    Kind kind = Kind::None;
    int line = 0;           // in the source; 0 when no frame of it was found
    int column = 0;         // 0 when the report gives none
    QString function;       // the student's function at that line
    QString callee;         // the library function involved
    QString array;          // the array's name, when the report gives it
    qint64 elements = -1;   // the array's length in elements, -1 when unknown
    qint64 index = 0;
    qint64 bytes = 0;       // bytes a library function wrote
    qint64 objectBytes = -1; // the named object's size in bytes, -1 when unknown
    qint64 offset = 0;       // where the access began, in bytes from the object's start
    QString value;           // the bad value a check names (a length, a bound, a bool)
    QString left, op, right, type; // an overflowing operation and its type
    int argument = 0;       // which argument was null
    int freedLine = 0;      // where the memory was freed
    QString address;        // a wild pointer's address

    // The first report in text; sourceName is the file name the student's frames carry.
    static RunReport parse(const QString &text, const QString &sourceName);
};
