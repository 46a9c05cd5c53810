#include "csource/sourceposition.h"

#include "platform/charwidth.h"

#include <QChar>

int SourcePosition::characterColumn(QStringView lineText, int screenColumn)
{
    int screen = 1;
    qsizetype i = 0;
    while (i < lineText.size()) {
        char32_t c = lineText.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < lineText.size()
            && lineText.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lineText.at(i), lineText.at(i + 1));
            units = 2;
        }
        const int width = c == u'\t' ? 8 - (screen - 1) % 8 : CharWidth::cells(c);
        if (screen + width > screenColumn)
            break;
        screen += width;
        i += units;
    }
    return int(i) + 1;
}
