#pragma once

#include <QStringView>

// A place in the source that a pane line names; line and column count from 1, a column of 0
// means the line as a whole.
struct SourcePosition
{
    int line = 0;
    int column = 0;
    // The compiler counts columns on screen: a tab runs to the next multiple of 8 and a wide
    // (Chinese) character takes two. Otherwise a column counts characters, a tab as one.
    bool screenColumns = false;

    // The character column (from 1) at which a screen column of the compiler falls in lineText.
    static int characterColumn(QStringView lineText, int screenColumn);
};
