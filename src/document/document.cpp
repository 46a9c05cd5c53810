#include "document/document.h"

#include "platform/commondialog.h"
#include "platform/msgbox.h"
#include "platform/richtextbox.h"
#include "platform/textfile.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

const QString Document::kFilter = QStringLiteral("C代码文件|*.C|所有文件|*.*");
const QString Document::kPrompt = QStringLiteral("文件已修改，是否存盘？");
const QString Document::kPromptTitle = QStringLiteral("新建文件");

Document::Document(const Controls &controls, QObject *parent)
    : QObject(parent), m(controls)
{
}

bool Document::isModified() const
{
    return m.rt1->document()->isModified();
}

void Document::setModified(bool modified)
{
    m.rt1->document()->setModified(modified);
}

// Puts the file's text in the editor in the typing colour, caret after the last character.
bool Document::load(const QString &path)
{
    QString text, error;
    if (!TextFile::readText(path, &text, &error)) {
        emit note(QStringLiteral("打开失败：%1（%2）").arg(path, error));
        return false;
    }
    display(text);
    return true;
}

void Document::display(const QString &text)
{
    m.rt1->setText(text);
    // The editor gives loaded text its typing colour; colouring it again would cost as much as
    // the load and leave the whole text in the undo history.
    QTextCursor first(m.rt1->document());
    first.movePosition(QTextCursor::NextCharacter);
    const QBrush shown = first.charFormat().foreground();
    if (!m.rt1->document()->isEmpty() && shown.style() != Qt::NoBrush
        && shown.color() != m.typingColour) {
        m.rt1->setSelStart(0);
        m.rt1->setSelLength(m.rt1->TextLength());
        m.rt1->setSelColor(m.typingColour);
    }
    m.rt1->moveCursor(QTextCursor::End);
}

bool Document::write(const QString &path, const QString &failure)
{
    QString error;
    // The raw text's block separators are written as CR LF, sparing a converted copy.
    if (TextFile::writeText(path, m.rt1->document()->toRawText(), &error))
        return true;
    emit note(QStringLiteral("%1%2（%3）").arg(failure, path, error));
    return false;
}

void Document::openAtStart(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // The restored text is that file's newer version.
    if (isModified() && !m_fileName.isEmpty() && QFileInfo(path) == QFileInfo(m_fileName))
        return;
    if (!offerSave() || !load(path))
        return;
    m_fileName = path;
    setModified(false);
}

bool Document::restore(const QString &text, const QString &fileName)
{
    if (!offerSave())
        return false;
    display(text);
    m_fileName = fileName;
    setModified(true);
    emit note(QStringLiteral("恢复未保存的内容：")
              + (fileName.isEmpty() ? QStringLiteral("未命名") : fileName));
    return true;
}

bool Document::offerSave()
{
    if (m.rt1->document()->isEmpty() || !isModified())
        return true;
    if (MsgBox::show(m.window, kPrompt, MsgBox::Buttons::YesNo, kPromptTitle)
        != MsgBox::Result::Yes)
        return true;
    return mnuFileSave_Click();
}

void Document::mnuFileNew_Click()
{
    if (!offerSave())
        return;
    m.rt1->setText(QString());
    setModified(false);
    m_fileName.clear();
    emit note(QStringLiteral("新建文件"));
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
    m_fileName = path;
    setModified(false);
    emit note(QStringLiteral("打开文件：") + path);
}

bool Document::mnuFileSave_Click()
{
    m.cmd1->Filter = kFilter;
    m.cmd1->FileName.clear();
    if (m_fileName.isEmpty()) {
        if (!m.cmd1->ShowSave() || m.cmd1->FileName.isEmpty())
            return false;
        m_fileName = m.cmd1->FileName;
    }
    if (!write(m_fileName, QStringLiteral("保存失败：")))
        return false;
    setModified(false);
    emit note(QStringLiteral("保存文件：") + m_fileName);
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
    m_fileName = path;
    setModified(false);
    emit note(QStringLiteral("另存文件：") + path);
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
    m_fileName = path;
    // The load itself counts as a change, so the dropped document stays modified.
    setModified(true);
}
