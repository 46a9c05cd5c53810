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
    QString left, op, right, type; // an overflowing operation and its type
    int argument = 0;       // which argument was null
    int freedLine = 0;      // where the memory was freed
    QString address;        // a wild pointer's address

    // The first report in text; sourceName is the file name the student's frames carry.
    static RunReport parse(const QString &text, const QString &sourceName);
};
