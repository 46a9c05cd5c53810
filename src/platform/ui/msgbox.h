#pragma once

#include <QString>

class QWidget;

// Modal message boxes: no icon, Qt's Chinese button texts, the first button the default
// unless the question is one whose Yes cannot be undone.
namespace MsgBox {

// YesNoCancel: Esc and the close box answer Cancel.
enum class Buttons { OkOnly, YesNo, YesNoDefaultNo, YesNoCancel };
enum class Result { Ok, Yes, No, Cancel };

Result show(QWidget *parent, const QString &prompt, Buttons buttons, const QString &title);

} // namespace MsgBox
