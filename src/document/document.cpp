#include "document/document.h"

#include "platform/textfile.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>

const QString Document::kFilter = QStringLiteral("C代码文件|*.C|所有文件|*.*");
const QString Document::kPrompt = QStringLiteral("文件已修改，是否存盘？");
const QString Document::kPromptTitle = QStringLiteral("新建文件");
const QString Document::kDamageQuestion =
    QStringLiteral("文件中有 %1 处无法识别的字节，保存后它们会被替换，无法复原。是否仍要保存？");
const QString Document::kDamageTitle = QStringLiteral("保存文件");
const QString Document::kReplaceQuestion = QStringLiteral("文件“%1”已经存在，要替换它吗？");
const QString Document::kSaveAsTitle = QStringLiteral("另存为");
const QString Document::kReloadQuestion = QStringLiteral("文件已被其他程序修改，是否重新载入？");
const QString Document::kReloadTitle = QStringLiteral("重新载入");
const QString Document::kOverwriteQuestion =
    QStringLiteral("文件在打开后已被其他程序修改。是否用编辑器中的内容覆盖它？");

Document::Document(const Controls &controls, QObject *parent)
    : QObject(parent), m(controls), m_disk(new DiskWatch(this)), m_diskSettle(new QTimer(this))
{
    m_diskSettle->setSingleShot(true);
    m_diskSettle->setInterval(300);
    connect(m_diskSettle, &QTimer::timeout, this, &Document::checkDisk);
    // Asked about at once while the user is here, otherwise when the window comes back.
    connect(m_disk, &DiskWatch::touched, this, [this] {
        if (m.window && m.window->isActiveWindow())
            m_diskSettle->start();
    });
    if (m.window)
        m.window->installEventFilter(this);
    connect(m.rt1, &RichTextBox::pasteRefused, this, [this](qsizetype longest) {
        emit note(QStringLiteral("粘贴失败：有一行长达 %1 个字符，编辑器只能打开每行不超过 %2 个字符的文件")
                      .arg(longest)
                      .arg(kLongestLine));
    });
    m.rt1->setLongestLine(kLongestLine);
    startUntitled();
}

// A new document is saved in the system's encoding, so that other tools read it as it shows here.
void Document::startUntitled()
{
    m_format = TextFile::localeFormat(&m_unwritableEncoding);
}

// Said at the first save of a new document, when the system's encoding could not be used.
void Document::noteEncodingFallback()
{
    if (m_unwritableEncoding.isEmpty())
        return;
    emit note(QStringLiteral("系统的编码 %1 不能保存中文，这个文件按 UTF-8 保存").arg(m_unwritableEncoding));
    m_unwritableEncoding.clear();
}

// A file of pure ASCII fits any encoding: what is typed into it later is saved as in a new
// document.
void Document::takeLocaleEncoding()
{
    if (!m_format.bom && m_format.encoding == TextFile::Encoding::Gb18030)
        m_format = TextFile::localeFormat();
}

// Save As never replaces a file unasked, and never a folder or a read-only file at all.
bool Document::mayReplace(const QString &path)
{
    const QFileInfo target(path);
    if (!target.exists() && !target.isSymLink())
        return true;
    if (MsgBox::show(m.window, kReplaceQuestion.arg(target.fileName()),
                     MsgBox::Buttons::YesNoDefaultNo, kSaveAsTitle)
        != MsgBox::Result::Yes)
        return false;
    QString refusal;
    if (target.isDir())
        refusal = QStringLiteral("这是一个文件夹，不能用文件替换");
    else if (!target.isWritable() || !(target.permissions() & QFile::WriteOwner))
        refusal = QStringLiteral("文件是只读的，没有替换");
    if (refusal.isEmpty())
        return true;
    emit note(QStringLiteral("另存失败：%1（%2）").arg(path, refusal));
    return false;
}

bool Document::isModified() const
{
    return m.rt1->document()->isModified();
}

void Document::setModified(bool modified)
{
    m.rt1->document()->setModified(modified);
}

// Puts the file's text in the editor in the typing colour, caret after the last character; then
// runs loaded, at once or, for a long text, once its last piece is in.
bool Document::load(const QString &path, const std::function<void()> &loaded)
{
    QByteArray bytes;
    QString error;
    // Taken first: a change while reading shows as a change afterwards.
    const TextFile::Stamp stamp = TextFile::stampOf(path);
    if (!TextFile::readBytes(path, &bytes, &error)) {
        emit note(QStringLiteral("打开失败：%1（%2）").arg(path, error));
        return false;
    }
    m_loaded = DiskWatch::versionOf(bytes, stamp);
    TextFile::Decoded decoded = TextFile::decodeDetected(bytes);
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    bytes.clear();
    // Laying out a line of millions of characters would hold the window for minutes.
    if (const qsizetype longest = TextFile::longestLine(decoded.text); longest > kLongestLine) {
        emit note(QStringLiteral("打开失败：%1（有一行长达 %2 个字符，编辑器只能打开每行不超过 %3 个字符的文件）")
                      .arg(path)
                      .arg(longest)
                      .arg(kLongestLine));
        return false;
    }
    m_format = decoded.format;
    if (ascii)
        takeLocaleEncoding();
    m_damage = decoded.undecodable;
    displayInPieces(TextFile::protect(std::move(decoded.text), &m_format), loaded);
    return true;
}

// Cuts after the line feed nearest before at + kPiece, so a CR LF never becomes two breaks.
static qsizetype pieceEnd(const QString &text, qsizetype at)
{
    if (text.size() - at <= Document::kPiece)
        return text.size();
    const qsizetype feed = text.lastIndexOf(u'\n', at + Document::kPiece - 1);
    qsizetype end = feed >= at ? feed + 1 : at + Document::kPiece;
    if (text.at(end - 1).isHighSurrogate() || text.at(end - 1) == u'\r')
        --end;
    return end;
}

// A long text goes in one piece per pass of the event loop, so the window keeps repainting,
// with a progress dialog once the load is seen to take over half a second. Until the whole text
// is in, the window takes no input and does not close: a half-loaded text is never saved.
void Document::displayInPieces(const QString &text, const std::function<void()> &loaded)
{
    qsizetype at = pieceEnd(text, 0);
    if (at == text.size()) {
        display(text);
        loaded();
        return;
    }
    m_loading = true;
    m.window->setEnabled(false);
    // Not the window's child, which is disabled meanwhile.
    auto *progress = new QProgressDialog(QStringLiteral("正在打开文件……"), QString(), 0,
                                         int(text.size() / kPiece) + 1);
    progress->setWindowTitle(QStringLiteral("打开文件"));
    progress->setWindowIcon(m.window->windowIcon());
    progress->setMinimumDuration(500);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    QTextDocument *doc = m.rt1->document();
    doc->setUndoRedoEnabled(false); // the pieces are one load, not steps to undo
    display(text.left(at));
    auto *feed = new QTimer(progress);
    connect(feed, &QTimer::timeout, this, [this, progress, feed, doc, text, at, loaded]() mutable {
        const qsizetype end = pieceEnd(text, at);
        QTextCursor tail(doc);
        tail.movePosition(QTextCursor::End);
        tail.insertText(text.mid(at, end - at));
        at = end;
        if (at < text.size()) {
            progress->setValue(int(at / kPiece));
            return;
        }
        feed->stop();
        doc->setUndoRedoEnabled(true);
        m.rt1->moveCursor(QTextCursor::End);
        progress->deleteLater();
        m_loading = false;
        m.window->setEnabled(true);
        m.rt1->setFocus();
        loaded();
    });
    feed->start(0);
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
    setFileName(path, false);
    m_unwritableEncoding.clear();
    m_damagedPath = path;
    m_disk->holds(path, m_loaded);
    if (!line.isEmpty())
        emit note(line);
    if (m_damage > 0)
        emit note(QStringLiteral("文件中有 %1 处无法识别的字节，保存时会被替换：%2").arg(m_damage).arg(path));
}

void Document::setFileName(const QString &path, bool carried)
{
    if (path == m_fileName && carried)
        return;
    m_fileName = path;
    emit fileNameChanged(path, carried);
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
    if (!mayOverwriteChanges(path) || !mayReplaceDamage(path))
        return false;
    QString error;
    // A kill half-way through a write in place leaves a mixed file: the text is kept elsewhere
    // until the write is on the disk.
    const bool copyKept = m_keepCopy && TextFile::writesInPlace(path) && m_keepCopy(path);
    // The raw text's block separators are written as CR LF, sparing a converted copy.
    const QByteArray bytes = TextFile::encode(m.rt1->document()->toRawText(), m_format);
    if (TextFile::writeBytes(path, bytes, &error)) {
        m_disk->holds(path, DiskWatch::versionOf(bytes, TextFile::stampOf(path)));
        if (copyKept)
            m_releaseCopy();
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
    if (!offerSave())
        return;
    load(path, [this, path] {
        adopt(path, QString());
        setModified(false);
    });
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
                       : TextFile::localeFormat();
    m_damage = 0;
    display(TextFile::protect(text, &m_format));
    setFileName(fileName, false);
    if (fileName.isEmpty())
        m_disk->forget();
    else
        m_disk->holdsCurrent(fileName);
    setModified(true);
    emit note(QStringLiteral("恢复未保存的内容：")
              + (fileName.isEmpty() ? QStringLiteral("未命名") : fileName));
    return true;
}

bool Document::offerSave()
{
    if (m.rt1->document()->isEmpty() || !isModified())
        return true;
    switch (MsgBox::show(m.window, kPrompt, MsgBox::Buttons::YesNoCancel, kPromptTitle)) {
    case MsgBox::Result::Yes:
        return mnuFileSave_Click();
    case MsgBox::Result::No:
        return true;
    default:
        return false;
    }
}

void Document::mnuFileNew_Click()
{
    if (!offerSave())
        return;
    m.rt1->setText(QString());
    setModified(false);
    setFileName(QString(), false);
    m_disk->forget();
    startUntitled();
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
    load(path, [this, path] {
        setModified(false);
        adopt(path, QStringLiteral("打开文件：") + path);
    });
}

bool Document::mnuFileSave_Click()
{
    m.cmd1->Filter = kFilter;
    m.cmd1->FileName.clear();
    if (m_fileName.isEmpty()) {
        if (!m.cmd1->ShowSave() || m.cmd1->FileName.isEmpty())
            return false;
        setFileName(m.cmd1->FileName, true);
    }
    if (!write(m_fileName, QStringLiteral("保存失败：")))
        return false;
    setModified(false);
    emit note(QStringLiteral("保存文件：") + m_fileName);
    noteEncodingFallback();
    return true;
}

bool Document::mnuFileSaveAs_Click()
{
    // FileName is kept: the dialog proposes the path chosen in its last use.
    m.cmd1->Filter = kFilter;
    if (!m.cmd1->ShowSave() || m.cmd1->FileName.isEmpty())
        return false;
    const QString path = m.cmd1->FileName;
    if (!mayReplace(path) || !write(path, QStringLiteral("另存失败：")))
        return false;
    setFileName(path, true);
    setModified(false);
    emit note(QStringLiteral("另存文件：") + path);
    noteEncodingFallback();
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
    if (m_loading)
        return false;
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
    if (!offerSave())
        return;
    load(path, [this, path] {
        adopt(path, QString());
        // The load itself counts as a change, so the dropped document stays modified.
        setModified(true);
    });
}

void Document::setSafetyCopy(std::function<bool(const QString &)> keep,
                             std::function<void()> release)
{
    m_keepCopy = std::move(keep);
    m_releaseCopy = std::move(release);
}

bool Document::eventFilter(QObject *watched, QEvent *event)
{
    // Queued, so the window is fully active before a question comes up over it.
    if (watched == m.window && event->type() == QEvent::WindowActivate)
        m_diskSettle->start(0);
    return QObject::eventFilter(watched, event);
}

bool Document::isDocumentFile(const QString &path) const
{
    if (m_fileName.isEmpty())
        return false;
    const QFileInfo a(path), b(m_fileName);
    return a.absoluteFilePath() == b.absoluteFilePath() || a == b;
}

// Before a save over the document's own file: another program's version is never written over
// unseen. False when the user keeps it.
bool Document::mayOverwriteChanges(const QString &path)
{
    if (!isDocumentFile(path))
        return true;
    switch (m_disk->check()) {
    case DiskWatch::State::Same:
        return true;
    case DiskWatch::State::Deleted:
        emit note(QStringLiteral("文件已被其他程序删除，重新写入：") + path);
        return true;
    case DiskWatch::State::Changed:
        break;
    }
    m_disk->answered();
    if (MsgBox::show(m.window, kOverwriteQuestion, MsgBox::Buttons::YesNoDefaultNo, kDamageTitle)
        == MsgBox::Result::Yes)
        return true;
    emit note(QStringLiteral("没有保存：%1 已被其他程序修改，编辑器中的内容仍保留").arg(path));
    return false;
}

void Document::checkDisk()
{
    // One question at a time, and none over another dialog: the window's next activation
    // asks.
    if (m_fileName.isEmpty() || m_askingAboutDisk || m_loading || QApplication::activeModalWidget())
        return;
    const DiskWatch::State state = m_disk->check();
    if (state == DiskWatch::State::Same || m_disk->isAnswered())
        return;
    m_askingAboutDisk = true;
    const auto asked = qScopeGuard([this] { m_askingAboutDisk = false; });
    m_disk->answered();
    if (state == DiskWatch::State::Deleted) {
        // The editor now holds the only copy: it counts as unsaved, and Save writes it again.
        emit note(QStringLiteral("文件已被其他程序删除，编辑器中的内容尚未保存：") + m_fileName);
        setModified(true);
        return;
    }
    if (!isModified()) {
        if (MsgBox::show(m.window, kReloadQuestion, MsgBox::Buttons::YesNo, kReloadTitle)
            == MsgBox::Result::Yes)
            reload();
        else
            setModified(true); // the editor's text is on the disk no longer
        return;
    }
    if (MsgBox::show(m.window, kOverwriteQuestion, MsgBox::Buttons::YesNoDefaultNo, kDamageTitle)
        == MsgBox::Result::Yes) {
        m_disk->holdsCurrent(m_fileName); // agreed: Save asks no more about this version
        mnuFileSave_Click();
    }
}

// The file as the other program left it, the caret and the view kept where they were.
void Document::reload()
{
    const int caret = m.rt1->textCursor().position();
    const int scrolled = m.rt1->verticalScrollBar()->value();
    const QString path = m_fileName;
    const bool loading = load(path, [this, path, caret, scrolled] {
        adopt(path, QStringLiteral("重新载入：") + path);
        setModified(false);
        QTextCursor cursor = m.rt1->textCursor();
        cursor.setPosition(std::min(caret, m.rt1->document()->characterCount() - 1));
        m.rt1->setTextCursor(cursor);
        m.rt1->verticalScrollBar()->setValue(scrolled);
    });
    if (!loading)
        setModified(true);
}
