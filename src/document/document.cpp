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

#include <algorithm>

const QString Document::kFilter = QStringLiteral("C代码文件|*.C|所有文件|*.*");
const QString Document::kPrompt = QStringLiteral("文件已修改，是否存盘？");
const QString Document::kPromptTitle = QStringLiteral("新建文件");
const QString Document::kDamageQuestion =
    QStringLiteral("文件中有 %1 处无法识别的字节，保存后它们会被替换，无法复原。是否仍要保存？");
const QString Document::kDamageTitle = QStringLiteral("保存文件");

namespace {

// The length of the longest line, in characters.
qsizetype longestLine(const QString &text)
{
    qsizetype longest = 0, start = 0;
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return std::max(longest, size - start);
}

} // namespace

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
    QByteArray bytes;
    QString error;
    if (!TextFile::readBytes(path, &bytes, &error)) {
        emit note(QStringLiteral("打开失败：%1（%2）").arg(path, error));
        return false;
    }
    TextFile::Decoded decoded = TextFile::decodeDetected(bytes);
    bytes.clear();
    // Laying out a line of millions of characters would hold the window for minutes.
    if (const qsizetype longest = longestLine(decoded.text); longest > kLongestLine) {
        emit note(QStringLiteral("打开失败：%1（有一行长达 %2 个字符，编辑器只能打开每行不超过 %3 个字符的文件）")
                      .arg(path)
                      .arg(longest)
                      .arg(kLongestLine));
        return false;
    }
    m_format = decoded.format;
    display(TextFile::protect(std::move(decoded.text), &m_format));
    m_damage = decoded.undecodable;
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

// Takes the file just loaded as the document's, with the line for the pane, if any.
void Document::adopt(const QString &path, const QString &line)
{
    m_fileName = path;
    m_damagedPath = path;
    if (!line.isEmpty())
        emit note(line);
    if (m_damage > 0)
        emit note(QStringLiteral("文件中有 %1 处无法识别的字节，保存时会被替换：%2").arg(m_damage).arg(path));
}

// Writing over the file whose unrecognised bytes the editor could not keep needs a Yes.
bool Document::mayReplaceDamage(const QString &path)
{
    if (m_damage == 0)
        return true;
    const QFileInfo target(path), damaged(m_damagedPath);
    if (target != damaged && target.canonicalFilePath() != damaged.canonicalFilePath())
        return true;
    return MsgBox::show(m.window, kDamageQuestion.arg(m_damage), MsgBox::Buttons::YesNoDefaultNo,
                        kDamageTitle)
           == MsgBox::Result::Yes;
}

bool Document::write(const QString &path, const QString &failure)
{
    if (!mayReplaceDamage(path))
        return false;
    QString error;
    // The raw text's block separators are written as CR LF, sparing a converted copy.
    if (TextFile::writeBytes(path, TextFile::encode(m.rt1->document()->toRawText(), m_format),
                             &error)) {
        if (QFileInfo(path) == QFileInfo(m_damagedPath))
            m_damage = 0;
        return true;
    }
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
    adopt(path, QString());
    setModified(false);
}

QString Document::encodingName() const
{
    return TextFile::formatName(m_format);
}

bool Document::restore(const QString &text, const QString &fileName, const QString &encoding)
{
    if (!offerSave())
        return false;
    // Written back in the encoding it was edited in; failing a known one, as the file on disk
    // is, or as GBK when there is none.
    QByteArray bytes;
    if (!TextFile::formatFromName(encoding, &m_format))
        m_format = !fileName.isEmpty() && TextFile::readBytes(fileName, &bytes)
                       ? TextFile::detect(bytes)
                       : TextFile::Format();
    m_damage = 0;
    display(TextFile::protect(text, &m_format));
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
    m_format = TextFile::Format();
    m_damage = 0;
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
    setModified(false);
    adopt(path, QStringLiteral("打开文件：") + path);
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
    adopt(path, QString());
    // The load itself counts as a change, so the dropped document stays modified.
    setModified(true);
}
