#include "build/messagepane.h"

#include "platform/richtextbox.h"

#include <QScrollBar>
#include <QTextCursor>

const QString MessagePane::kBanner = QStringLiteral("Wrenpad windows版 作者：Halvern Ostrin");

MessagePane::MessagePane(RichTextBox *tx1, QObject *parent)
    : QObject(parent), m_tx1(tx1)
{
    connect(m_tx1, &RichTextBox::Change, this, &MessagePane::tx1_Change);
    // The text is laid out after the change; keep the last line in view once it is.
    QScrollBar *bar = m_tx1->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_tx1->textCursor().atEnd())
            bar->setValue(maximum);
    });
    m_tx1->setText(kBanner + QStringLiteral("\r\n"));
}

void MessagePane::appendToPane(const QString &block)
{
    QTextCursor end(m_tx1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(block);
}

void MessagePane::Menu_cls_Click()
{
    m_tx1->setText(kBanner);
}

void MessagePane::tx1_Change()
{
    m_tx1->setSelStart(m_tx1->TextLength());
    m_tx1->ensureCursorVisible();
}
