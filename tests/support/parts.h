#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The window's part of type T by its object name: a control, a menu, an action, a timer.
// A missing part ends the test program at once, naming it: every check after would be moot.
template <class T>
T *part(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the window has no %s named \"%s\"", T::staticMetaObject.className(), name);
    return found;
}

// The window's only part of type T, as its subsystems are.
template <class T>
T *part(const QObject *window)
{
    const QList<T *> found = window->findChildren<T *>();
    if (found.size() != 1)
        qFatal("the window has %d parts of type %s, not one", int(found.size()),
               T::staticMetaObject.className());
    return found.first();
}

class BuildRun;
class CommonDialog;
class Document;
class MessagePane;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class RichTextBox;
class Tools;

// The main window's parts the tests use, each found once under its member name.
struct Parts
{
    explicit Parts(const QObject *window);

    RichTextBox *rt1, *tx1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5_0, *Label6;
    QComboBox *Combo1_0, *Combo1_1;
    QPushButton *Command1, *Command2_0, *Command2_1, *Command3;
    QLineEdit *Text1, *Text2;
    QTimer *Timer1;
    CommonDialog *cmd1;

    QMenu *mnuFile, *mnuEdit, *Menu_Tools, *Menu_Run, *mnuHelp;
    QAction *mnuFileNew, *mnuFileOpen, *mnuFileSave, *mnuFileSaveAs, *mnuFileExit;
    QAction *mnuEditCut, *mnuEditCopy, *mnuEditPaste, *mnuEditdel, *mnuEditDSelectAll;
    QAction *Menu_openNote, *Menu_View, *Menu_RunEXE, *Menu_Compile, *Menu_cls;
    QAction *mnuHelpContents, *mnuHelpAbout;

    Document *document;
    MessagePane *pane;
    BuildRun *buildRun;
    Tools *tools;
};
