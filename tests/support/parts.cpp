#include "support/parts.h"

#include "app/messagepane.h"
#include "document/document.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/richtextbox.h"
#include "toolchain/buildrun.h"
#include "tools/tools.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#define PART(type, name) name(part<type>(window, #name))

Parts::Parts(const QObject *window)
    : PART(RichTextBox, rt1), PART(RichTextBox, tx1),
      PART(QLabel, Label1), PART(QLabel, Label2), PART(QLabel, Label3), PART(QLabel, Label4),
      PART(QLabel, Label5_0), PART(QLabel, Label6),
      PART(QComboBox, Combo1_0), PART(QComboBox, Combo1_1),
      PART(QPushButton, Command1), PART(QPushButton, Command2_0), PART(QPushButton, Command2_1),
      PART(QPushButton, Command3),
      PART(QLineEdit, Text1), PART(QLineEdit, Text2),
      PART(QTimer, Timer1), PART(CommonDialog, cmd1),
      PART(QMenu, mnuFile), PART(QMenu, mnuEdit), PART(QMenu, Menu_Tools), PART(QMenu, Menu_Run),
      PART(QMenu, mnuHelp),
      PART(QAction, mnuFileNew), PART(QAction, mnuFileOpen), PART(QAction, mnuFileSave),
      PART(QAction, mnuFileSaveAs), PART(QAction, mnuFileExit),
      PART(QAction, mnuEditCut), PART(QAction, mnuEditCopy), PART(QAction, mnuEditPaste),
      PART(QAction, mnuEditdel), PART(QAction, mnuEditDSelectAll),
      PART(QAction, Menu_openNote), PART(QAction, Menu_View), PART(QAction, Menu_RunEXE),
      PART(QAction, Menu_Compile), PART(QAction, Menu_cls),
      PART(QAction, mnuHelpContents), PART(QAction, mnuHelpAbout),
      document(part<Document>(window)), pane(part<MessagePane>(window)),
      buildRun(part<BuildRun>(window)), tools(part<Tools>(window))
{
}
