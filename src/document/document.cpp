#include "document/document.h"

#include "build/messagepane.h"
#include "platform/commondialog.h"
#include "platform/msgbox.h"
#include "platform/richtextbox.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QUrl>

const QString Document::kFilter = QStringLiteral("C代码文件|*.C|所有文件|*.*");
const QString Document::kPrompt = QStringLiteral("文件已修改，是否存盘？");
const QString Document::kPromptTitle = QStringLiteral("新建文件");

Document::Document(const Controls &controls, QObject *parent)
    : QObject(parent), m(controls)
{
    // Ctrl+S must work right after typing, not only once the File menu has been opened again.
    connect(m.rt1, &RichTextBox::Change, this, [this] { m.mnuFileSave->setEnabled(true); });
}

void Document::note(const QString &text)
{
    m.pane->appendToPane(QStringLiteral("\r\n") + text);
}

bool Document::load(const QString &path)
{
    if (m.rt1->LoadFile(path, 1))
        return true;
    note(QStringLiteral("打开失败：") + path);
    return false;
}

bool Document::write(const QString &path, const QString &failure)
{
    if (m.rt1->SaveFile(path, 1))
        return true;
    note(failure + path);
    return false;
}

bool Document::offerSave()
{
    if (m.rt1->TextLength() == 0 || !*m.modified)
        return true;
    if (MsgBox::show(m.window, kPrompt, MsgBox::Buttons::YesNo, kPromptTitle)
        != MsgBox::Result::Yes)
        return true;
    return mnuFileSave_Click();
}

void Document::mnuFile_Click()
{
    m.mnuFileSave->setEnabled(*m.modified);
}

void Document::mnuFileNew_Click()
{
    if (!offerSave())
        return;
    m.rt1->setText(QString());
    *m.modified = false;
    m.curFileName->clear();
    note(QStringLiteral("新建文件"));
}

void Document::mnuFileOpen_Click()
{
    if (!offerSave())
        return;
    m.cmd1->Filter = kFilter;
    m.cmd1->FileName.clear();
    if (!m.cmd1->ShowOpen() || m.cmd1->FileName.isEmpty())
        return;
    const QString path = m.cmd1->FileName;
    // The name changes only once the file is in, so Save never writes over a file not loaded.
    if (!load(path))
        return;
    *m.curFileName = path;
    m.recolourEditor();
    *m.modified = false;
    note(QStringLiteral("打开文件：") + path);
}

bool Document::mnuFileSave_Click()
{
    m.cmd1->Filter = kFilter;
    m.cmd1->FileName.clear();
    if (m.curFileName->isEmpty()) {
        if (!m.cmd1->ShowSave() || m.cmd1->FileName.isEmpty())
            return false;
        *m.curFileName = m.cmd1->FileName;
    }
    if (!write(*m.curFileName, QStringLiteral("保存失败：")))
        return false;
    *m.modified = false;
    note(QStringLiteral("保存文件：") + *m.curFileName);
    return true;
}

bool Document::mnuFileSaveAs_Click()
{
    // FileName is kept: the dialog proposes the path chosen in its last use.
    m.cmd1->Filter = kFilter;
    if (!m.cmd1->ShowSave() || m.cmd1->FileName.isEmpty())
        return false;
    const QString path = m.cmd1->FileName;
    if (!write(path, QStringLiteral("另存失败：")))
        return false;
    *m.curFileName = path;
    *m.modified = false;
    note(QStringLiteral("另存文件：") + path);
    return true;
}

void Document::mnuFileExit_Click()
{
    if (!offerSave())
        return;
    // Every window of the program closes; the main window's close must not ask again.
    m_exiting = true;
    QApplication::closeAllWindows();
    m_exiting = false;
}

bool Document::Form_QueryUnload()
{
    return m_exiting || offerSave();
}

void Document::rt1_OLEDragDrop(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return;
    const QUrl first = data->urls().constFirst();
    if (!first.isLocalFile())
        return;
    const QString path = first.toLocalFile();
    if (!path.endsWith(QStringLiteral(".c"), Qt::CaseInsensitive))
        return;
    if (!offerSave() || !load(path))
        return;
    m.recolourEditor();
    // The load itself counts as a change, so the dropped document stays modified.
    *m.curFileName = m.rt1->FileName();
}
