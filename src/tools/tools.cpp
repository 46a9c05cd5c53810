#include "tools/tools.h"

#include "platform/launcher.h"
#include "platform/msgbox.h"
#include "tools/frmabout.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QWidget>

const QString Tools::kAboutTitle = QStringLiteral("关于Wrenpad Windows版");
const QString Tools::kAboutText = QStringLiteral("               Wrenpad Windows版\r\n"
                                                 "       作者：Halvern Ostrin\r\n"
                                                 "主页:https://www.example.com/wrenpad\r\n"
                                                 "         邮箱:wrenpad@example.org");

Tools::Tools(QWidget *window, std::function<QString()> binDir, QObject *parent)
    : QObject(parent), m_window(window), m_binDir(std::move(binDir))
{
}

// The table window has no owner, so it is not deleted with the main window.
Tools::~Tools()
{
    delete m_frmAbout;
}

frmAbout *Tools::asciiTable() const
{
    return m_frmAbout;
}

void Tools::Menu_openNote_Click()
{
    // One more editor at each use; none installed, nothing happens.
    const QString program = Launcher::textEditor();
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

void Tools::Menu_View_Click()
{
    if (!m_frmAbout)
        m_frmAbout = new frmAbout(m_window->windowIcon());
    m_frmAbout->setWindowState(m_frmAbout->windowState() & ~Qt::WindowMinimized);
    m_frmAbout->show();
    m_frmAbout->raise();
    m_frmAbout->activateWindow();
}

void Tools::mnuHelpContents_Click()
{
    // Only a plain file counts: a folder or a hidden file of that name is missing.
    const QFileInfo page(m_binDir() + QStringLiteral("help.htm"));
    if (page.isFile() && !page.isHidden())
        QDesktopServices::openUrl(QUrl::fromLocalFile(page.absoluteFilePath()));
    else
        MsgBox::show(m_window, QStringLiteral("帮助文件不存在"), MsgBox::Buttons::OkOnly,
                     QStringLiteral("错误"));
}

void Tools::mnuHelpAbout_Click()
{
    MsgBox::show(m_window, kAboutText, MsgBox::Buttons::OkOnly, kAboutTitle);
}
