#pragma once

#include <QString>

class QWidget;

// Modal message boxes: no icon, Qt's Chinese button texts, the first button the default
// unless the question is one whose Yes cannot be undone.
namespace MsgBox {

enum class Buttons { OkOnly, YesNo, YesNoDefaultNo };
enum class Result { Ok, Yes, No };

Result show(QWidget *parent, const QString &prompt, Buttons buttons, const QString &title);

} // namespace MsgBox
