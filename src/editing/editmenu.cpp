#include "editing/editmenu.h"

#include "platform/keys.h"
#include "platform/richtextbox.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

EditMenu::EditMenu(const Items &items, RichTextBox *rt1, QObject *parent)
    : QObject(parent), m_items(items), m_rt1(rt1)
{
    connect(items.mnuEdit, &QMenu::aboutToShow, this, &EditMenu::mnuEdit_Click);
    connect(items.mnuEditCut, &QAction::triggered, this, &EditMenu::mnuEditCut_Click);
    connect(items.mnuEditCopy, &QAction::triggered, this, &EditMenu::mnuEditCopy_Click);
    connect(items.mnuEditPaste, &QAction::triggered, this, &EditMenu::mnuEditPaste_Click);
    connect(items.mnuEditdel, &QAction::triggered, this, &EditMenu::mnuEditdel_Click);
    connect(items.mnuEditDSelectAll, &QAction::triggered, this, &EditMenu::mnuEditDSelectAll_Click);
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
    QGuiApplication::clipboard()->setText(m_rt1->SelText());
    m_rt1->setSelText(QString());
}

void EditMenu::mnuEditCopy_Click()
{
    QGuiApplication::clipboard()->setText(m_rt1->SelText()); // the bare characters, no colours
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
