#include "app/frmmain.h"

#include "build/buildrun.h"
#include "build/messagepane.h"
#include "document/document.h"
#include "editing/caretline.h"
#include "editing/editmenu.h"
#include "editing/templates.h"
#include "platform/commondialog.h"
#include "platform/menuskin.h"
#include "platform/paths.h"
#include "platform/richtextbox.h"
#include "platform/textfile.h"
#include "platform/twips.h"
#include "platform/vbcolor.h"
#include "tools/tools.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include <limits>

static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

const QString frmmain::kCaption = QStringLiteral("Wrenpad Windows版 （作者：Halvern Ostrin）");
const QColor frmmain::kYellow = fromBgr(0x0000FFFF);

namespace {

void place(QWidget *widget, const TwipRect &r)
{
    widget->setGeometry(Twips::toPixels(r.left), Twips::toPixels(r.top),
                        Twips::toPixels(r.width), Twips::toPixels(r.height));
}

void place(QWidget *widget, float left, float top, float width, float height)
{
    place(widget, TwipRect{left, top, width, height});
}

QFont songFont(qreal points)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

void setColours(QWidget *widget, unsigned int background, unsigned int text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, fromBgr(background));
    palette.setColor(QPalette::Text, fromBgr(text));
    widget->setPalette(palette);
}

} // namespace

frmmain::frmmain(const QString &exeFolder, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_exeFolder(exeFolder), m_controls(designControls())
{
    initAssets();
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(QStringLiteral(":/wrenpad.png")));
    setFont(songFont(9));
    createControls();
    createMenus();
    pane = new MessagePane(tx1, this);
    tools = new Tools(this, [this] { return binDir(); }, this);
    connect(Menu_openNote, &QAction::triggered, tools, &Tools::Menu_openNote_Click);
    connect(Menu_View, &QAction::triggered, tools, &Tools::Menu_View_Click);
    connect(mnuHelpContents, &QAction::triggered, tools, &Tools::mnuHelpContents_Click);
    connect(mnuHelpAbout, &QAction::triggered, tools, &Tools::mnuHelpAbout_Click);
    templates = new Templates(Combo1, Command2, Text1, Command1, rt1, [this] { return functionDir(); },
                              this);
    editMenu = new EditMenu({mnuEdit, mnuEditCut, mnuEditCopy, mnuEditPaste, mnuEditdel,
                             mnuEditDSelectAll},
                            rt1, this);
    caretLine = new CaretLine(rt1, Label2, Text2, Command3, editMenu, this);
    connect(rt1, &RichTextBox::Change, this, &frmmain::rt1_Change);
    document = new Document({this, rt1, cmd1, mnuFileSave, pane, &modified, &curFileName,
                             [this] { recolourEditor(); }},
                            this);
    connect(mnuFile, &QMenu::aboutToShow, document, &Document::mnuFile_Click);
    connect(mnuFileNew, &QAction::triggered, document, &Document::mnuFileNew_Click);
    connect(mnuFileOpen, &QAction::triggered, document, &Document::mnuFileOpen_Click);
    connect(mnuFileSave, &QAction::triggered, document, &Document::mnuFileSave_Click);
    connect(mnuFileSaveAs, &QAction::triggered, document, &Document::mnuFileSaveAs_Click);
    connect(mnuFileExit, &QAction::triggered, document, &Document::mnuFileExit_Click);
    connect(rt1, &RichTextBox::OLEDragDrop, document, &Document::rt1_OLEDragDrop);
    buildRun = new BuildRun(rt1, pane, Timer1, cmd1, [this] { return binDir(); }, this);
    connect(Menu_Compile, &QAction::triggered, buildRun, &BuildRun::Menu_Compile_Click);
    connect(Menu_RunEXE, &QAction::triggered, buildRun, &BuildRun::Menu_RunEXE_Click);
    connect(Timer1, &QTimer::timeout, buildRun, &BuildRun::Timer1_Timer);
    Form_Load(arguments);
}

void frmmain::createControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    const QFont controlFont = songFont(9);

    rt1 = new RichTextBox(client);
    place(rt1, m_controls.rt1);
    QFont editorFont(QStringLiteral("Arial Black"));
    editorFont.setPointSizeF(12);
    editorFont.setWeight(QFont::Normal);
    rt1->setFont(editorFont);
    // The caret and any uncoloured text are drawn in the text colour, so it is yellow too.
    setColours(rt1, 0x00800000, 0x0000FFFF);
    rt1->setLineWrapMode(QPlainTextEdit::NoWrap);
    rt1->setManualDrop(true);

    tx1 = new RichTextBox(client);
    place(tx1, m_controls.tx1);
    tx1->setFont(songFont(10.5));
    setColours(tx1, 0x00FFFFFF, 0x00FF0000);
    tx1->setReadOnly(true);
    tx1->setUndoRedoEnabled(false); // a log: no history to keep
    tx1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    tx1->setFocusPolicy(Qt::StrongFocus);
    tx1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tx1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto label = [&](const QString &caption, const TwipRect &r) {
        auto *l = new QLabel(caption, client);
        l->setFont(controlFont);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        place(l, r);
        return l;
    };
    auto button = [&](const QString &caption, float left, float top, float width, float height) {
        auto *b = new QPushButton(caption, client);
        b->setFont(controlFont);
        b->setAutoDefault(false);
        place(b, left, top, width, height);
        return b;
    };
    auto lineEdit = [&](float left, float top, float width, float height) {
        auto *e = new QLineEdit(client);
        e->setFont(controlFont);
        e->setMaxLength(std::numeric_limits<int>::max());
        place(e, left, top, width, height);
        return e;
    };
    auto comboBox = [&](float left, float top, float width, float height) {
        auto *c = new QComboBox(client);
        c->setFont(controlFont);
        c->setEditable(false);
        place(c, left, top, width, height);
        return c;
    };

    Label1 = label(QStringLiteral("程序状态："), m_controls.Label1);
    Label2 = label(QStringLiteral("光标位置："), m_controls.Label2);
    Label3 = label(QStringLiteral("库名"), {120, 120, 495, 255});
    Label4 = label(QStringLiteral("函数"), {3000, 120, 855, 255});
    Combo1[0] = comboBox(600, 120, 1455, 300);
    Label5[0] = label(QStringLiteral("输出字符"), {5880, 120, 855, 255});
    Command1 = button(QStringLiteral("确定"), 10200, 80, 855, 375);
    Text1 = lineEdit(6720, 120, 3375, 270);
    Command2[0] = button(QStringLiteral("插入"), 2160, 80, 735, 375);
    Command2[1] = button(QStringLiteral("插入"), 5040, 80, 735, 375);
    Combo1[1] = comboBox(3480, 120, 1455, 300);
    Label6 = label(QStringLiteral("转到第            行"), m_controls.Label6);
    Text2 = lineEdit(m_controls.Text2.left, m_controls.Text2.top, m_controls.Text2.width,
                     m_controls.Text2.height);
    Text2->raise(); // lies over the gap in Label6's caption
    Command3 = button(QStringLiteral("转到"), m_controls.Command3.left, m_controls.Command3.top,
                      m_controls.Command3.width, m_controls.Command3.height);

    const QList<QWidget *> tabOrder{rt1,         tx1,         Combo1[0], Command1, Text1,
                                    Command2[0], Command2[1], Combo1[1], Text2,    Command3};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    rt1->setFocus();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    cmd1 = new CommonDialog(this);
}

void frmmain::createMenus()
{
    QMenuBar *bar = menuBar();
    auto item = [](QMenu *menu, const QString &caption, const QKeySequence &shortcut = {}) {
        QAction *action = menu->addAction(caption);
        action->setShortcut(shortcut);
        return action;
    };

    mnuFile = bar->addMenu(QStringLiteral("文件(&F)"));
    mnuFileNew = item(mnuFile, QStringLiteral("新建(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen = item(mnuFile, QStringLiteral("打开(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileBar1 = mnuFile->addSeparator();
    mnuFileSave = item(mnuFile, QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = item(mnuFile, QStringLiteral("另存为(&A)..."));
    mnuFileBar2 = mnuFile->addSeparator();
    mnuFileExit = item(mnuFile, QStringLiteral("退出(&X)"));

    // The key names are part of the captions; the editor handles those keys itself.
    mnuEdit = bar->addMenu(QStringLiteral("编辑(&E)"));
    mnuEditCut = item(mnuEdit, QStringLiteral("剪切(&T)            Ctrl+X"));
    mnuEditCopy = item(mnuEdit, QStringLiteral("复制(&C)            Ctrl+C"));
    mnuEditPaste = item(mnuEdit, QStringLiteral("粘贴(&P)            Ctrl+V"));
    mnuEditBar2 = mnuEdit->addSeparator();
    mnuEditdel = item(mnuEdit, QStringLiteral("删除(&D)            Del"));
    mnuEditDSelectAll = item(mnuEdit, QStringLiteral("全部选定(&A)    Ctrl+A"));

    Menu_Tools = bar->addMenu(QStringLiteral("工具(&T)"));
    Menu_openNote = item(Menu_Tools, QStringLiteral("记事本(&N)"), QKeySequence(Qt::Key_F8));
    Menu_View = item(Menu_Tools, QStringLiteral("查看ASCII码(&V)"));

    Menu_Run = bar->addMenu(QStringLiteral("运行(&R)"));
    Menu_RunEXE = item(Menu_Run, QStringLiteral("运行程序(&R)"), QKeySequence(Qt::Key_F9));
    Menu_Compile = item(Menu_Run, QStringLiteral("编译(&C)"), QKeySequence(Qt::Key_F5));
    Menu_cls = item(Menu_Run, QStringLiteral("清除状态栏(&C)"), QKeySequence(Qt::Key_F1));

    mnuHelp = bar->addMenu(QStringLiteral("帮助(&H)"));
    mnuHelpContents = item(mnuHelp, QStringLiteral("目录(&C)"));
    mnuHelpBar1 = mnuHelp->addSeparator();
    mnuHelpAbout = item(mnuHelp, QStringLiteral("关于(&A)..."));

    connect(Menu_cls, &QAction::triggered, this, [this] { pane->Menu_cls_Click(); });
}

QString frmmain::appDir() const
{
    return Paths::appDir(m_exeFolder);
}

QString frmmain::binDir() const
{
    return Paths::binDir(m_exeFolder);
}

QString frmmain::functionDir() const
{
    return Paths::functionDir(m_exeFolder);
}

void frmmain::recolourEditor()
{
    rt1->setSelStart(0);
    rt1->setSelLength(rt1->TextLength());
    rt1->setSelColor(kYellow);
    rt1->setSelStart(rt1->TextLength());
}

void frmmain::Form_Load(const QStringList &arguments)
{
    rt1->setSelColor(kYellow);

    // Used as given: quotes stay part of the name.
    const QString argument = arguments.join(u' ');
    if (!argument.isEmpty() && QFileInfo(argument).isFile()) {
        rt1->LoadFile(argument, 1);
        recolourEditor();
        curFileName = rt1->FileName();
    }

    QStringList libraries;
    if (TextFile::readLines(functionDir() + QStringLiteral("load.txt"), &libraries))
        Combo1[0]->addItems(libraries);

    if (Combo1[0]->count() > 0) {
        Combo1[0]->setCurrentIndex(0);
        templates->Combo1_Click(0);
    }

    modified = false;
    MenuSkin::attach(this, true);
}

void frmmain::rt1_Change()
{
    modified = true;
}

QRect frmmain::restoredClientArea()
{
    return QRect(Twips::toPixels(1170), Twips::toPixels(1095), Twips::toPixels(11085),
                 Twips::toPixels(6990));
}

void frmmain::showStartup()
{
    // The menu bar sits above the client area, inside the window.
    const int menuHeight = menuBar()->sizeHint().height();
    const QRect client = restoredClientArea();
    setGeometry(client.adjusted(0, -menuHeight, 0, 0));
    showMaximized();
}

void frmmain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmmain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmmain::closeEvent(QCloseEvent *event)
{
    if (document->Form_QueryUnload())
        event->accept();
    else
        event->ignore();
}

void frmmain::Form_Resize()
{
    const QSize outer = frameGeometry().size();
    m_controls = formResize(m_controls, Twips::fromPixels(outer.width()),
                            Twips::fromPixels(outer.height()), isMinimized());
    place(rt1, m_controls.rt1);
    place(tx1, m_controls.tx1);
    place(Label1, m_controls.Label1);
    place(Label2, m_controls.Label2);
    place(Text2, m_controls.Text2);
    place(Label6, m_controls.Label6);
    place(Command3, m_controls.Command3);
}
