#pragma once

#include <QList>
#include <QString>

// Full-width and Chinese punctuation typed with a Chinese input method where C wants ASCII:
// found before compiling, since the compiler reports each as several unrelated errors.
namespace FullWidth {

struct Finding
{
    int line = 0;   // from 1
    int column = 0; // from 1, in characters, a tab as one
    QChar found;
    // "第 4 行第 19 列：中文分号“；”，应改为英文分号“;”"
    QString describe() const;
};

// Every such character outside string literals, character constants and comments, in order.
QList<Finding> find(QStringView source);

} // namespace FullWidth
