#pragma once

#include "app/layoutrule.h"

#include <QMainWindow>
#include <QStringList>

#include <array>

class BuildRun;
class CaretLine;
class CommonDialog;
class Document;
class EditMenu;
class MessagePane;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class RichTextBox;
class Templates;
class Tools;

// The main window: its controls, menus, layout rule, start-up and document state.
class frmmain : public QMainWindow
{
    Q_OBJECT
public:
    static const QString kCaption;
    static const QColor kYellow;

    // Runs start-up with the program's folder and its command-line arguments.
    frmmain(const QString &exeFolder, const QStringList &arguments, QWidget *parent = nullptr);

    // Gives the window its restored place, then opens it maximized.
    void showStartup();

    // The restored client area below the menu bar, in pixels on the screen.
    static QRect restoredClientArea();

    QString appDir() const;
    QString binDir() const;
    QString functionDir() const;

    // All text yellow, caret after the last character, nothing selected.
    void recolourEditor();

    // The controls that follow the window's size, as last laid out, in twips.
    const ResizableControls &resizableControls() const { return m_controls; }

    // Window state
    bool modified = false;
    QString curFileName;

    // Controls
    RichTextBox *rt1;
    RichTextBox *tx1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label6;
    std::array<QLabel *, 1> Label5;
    std::array<QComboBox *, 2> Combo1;
    QPushButton *Command1;
    std::array<QPushButton *, 2> Command2;
    QPushButton *Command3;
    QLineEdit *Text1, *Text2;
    QTimer *Timer1;
    CommonDialog *cmd1;

    // Menus
    QMenu *mnuFile;
    QAction *mnuFileNew, *mnuFileOpen, *mnuFileBar1, *mnuFileSave, *mnuFileSaveAs,
        *mnuFileBar2, *mnuFileExit;
    QMenu *mnuEdit;
    QAction *mnuEditCut, *mnuEditCopy, *mnuEditPaste, *mnuEditBar2, *mnuEditdel,
        *mnuEditDSelectAll;
    QMenu *Menu_Tools;
    QAction *Menu_openNote, *Menu_View;
    QMenu *Menu_Run;
    QAction *Menu_RunEXE, *Menu_Compile, *Menu_cls;
    QMenu *mnuHelp;
    QAction *mnuHelpContents, *mnuHelpBar1, *mnuHelpAbout;

    // Subsystems
    Document *document;
    MessagePane *pane;
    Templates *templates;
    Tools *tools;
    EditMenu *editMenu;
    CaretLine *caretLine;
    BuildRun *buildRun;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void Form_Load(const QStringList &arguments);
    void Form_Resize();
    void rt1_Change();

    QString m_exeFolder;
    ResizableControls m_controls;
};
