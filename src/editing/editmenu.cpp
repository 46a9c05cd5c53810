#include "editing/editmenu.h"

#include "platform/textfile.h"
#include "platform/ui/keys.h"
#include "platform/ui/richtextbox.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

EditMenu::EditMenu(RichTextBox *rt1, QObject *parent)
    : QObject(parent), m_rt1(rt1)
{
}

void EditMenu::mnuEdit_Click()
{
    const bool selected = m_rt1->SelLength() > 0; // no copy of a large selection
    m_items.mnuEditCopy->setEnabled(selected);
    m_items.mnuEditCut->setEnabled(selected);
    m_items.mnuEditdel->setEnabled(selected);
    // Only plain text counts: a picture or a list of files leaves Paste off.
    m_items.mnuEditPaste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
}

void EditMenu::mnuEditCut_Click()
{
    QGuiApplication::clipboard()->setText(TextFile::withNativeLineEnds(m_rt1->SelText()));
    m_rt1->setSelText(QString());
}

void EditMenu::mnuEditCopy_Click()
{
    // The bare characters, no colours, with the line ends other programs expect.
    QGuiApplication::clipboard()->setText(TextFile::withNativeLineEnds(m_rt1->SelText()));
}

void EditMenu::mnuEditPaste_Click()
{
    m_rt1->setFocus();
    Keys::post(Qt::Key_V, Qt::ControlModifier);
}

void EditMenu::mnuEditdel_Click()
{
    Keys::send(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
}

void EditMenu::mnuEditDSelectAll_Click()
{
    m_rt1->setSelStart(0);
    m_rt1->setSelLength(m_rt1->TextLength());
}
