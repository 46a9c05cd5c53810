#include "csource/sourcefile.h"

bool SourceFile::isStudents(QStringView file, QStringView source)
{
    if (source.isEmpty() || !file.endsWith(source))
        return false;
    const qsizetype before = file.size() - source.size() - 1;
    return before < 0 || file.at(before) == u'/' || file.at(before) == u'\\';
}
