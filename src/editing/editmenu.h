#pragma once

#include <QObject>

class QAction;
class QMenu;
class RichTextBox;

// The Edit menu: Cut, Copy, Paste, Delete and Select All on the editor and the clipboard.
class EditMenu : public QObject
{
    Q_OBJECT
public:
    struct Items
    {
        QMenu *mnuEdit;
        QAction *mnuEditCut, *mnuEditCopy, *mnuEditPaste, *mnuEditdel, *mnuEditDSelectAll;
    };

    explicit EditMenu(RichTextBox *rt1, QObject *parent = nullptr);

    // The menu and items the enabling rule sets; given once the menu is built.
    void setItems(const Items &items) { m_items = items; }

    // Copy, Cut and Delete follow the selection, Paste the clipboard's text; Select All stays on.
    void mnuEdit_Click();

    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuEditdel_Click();
    void mnuEditDSelectAll_Click();

    QMenu *menu() const { return m_items.mnuEdit; }

private:
    Items m_items{};
    RichTextBox *m_rt1;
};
