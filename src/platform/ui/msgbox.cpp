#include "platform/ui/msgbox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>

namespace MsgBox {

namespace {

// A Yes/No question has no cancel: Esc or the close box would otherwise answer No, and
// the save prompt would then drop the user's changes.
class Box : public QMessageBox
{
public:
    Box(const QString &title, const QString &prompt, QWidget *parent, bool mustAnswer)
        : QMessageBox(QMessageBox::NoIcon, title, prompt, QMessageBox::NoButton, parent),
          m_mustAnswer(mustAnswer)
    {
        // Prompts carry file names and other outside text: never read as markup.
        setTextFormat(Qt::PlainText);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_mustAnswer && event->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (m_mustAnswer)
            event->ignore();
        else
            QMessageBox::closeEvent(event);
    }

private:
    bool m_mustAnswer;
};

} // namespace

Result show(QWidget *parent, const QString &prompt, Buttons buttons, const QString &title)
{
    const bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo;
    Box box(title, prompt, parent, yesNo);
    if (buttons == Buttons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(buttons == Buttons::YesNo ? QMessageBox::Yes : QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Result::Yes;
    case QMessageBox::No:
        return Result::No;
    case QMessageBox::Cancel:
        return Result::Cancel;
    default:
        return buttons == Buttons::OkOnly ? Result::Ok
               : buttons == Buttons::YesNoCancel ? Result::Cancel
                                                 : Result::No;
    }
}

} // namespace MsgBox
