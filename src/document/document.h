// The document: its file, its encoding, the save prompt and the file's life on disk.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include "document/diskwatch.h"
#include "platform/textfile.h"

#include <functional>

class CommonDialog;
class QMimeData;
class QTimer;
class QWidget;
class RichTextBox;

// New, Open, Save, Save As, Exit, the save prompt before abandoning a document, and dropped
// files. Owns the document's file name; "modified" is the editor's own document flag. No
// command abandons unsaved work unless the user said No or the save went through.
class Document : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget *window; // owns the prompt; closed by Exit
        RichTextBox *rt1;
        CommonDialog *cmd1;
        QColor typingColour; // loaded text is shown in it
    };

    static const QString kFilter;
    static const QString kPrompt;
    static const QString kPromptTitle;
    static const QString kDamageQuestion; // %1: how many runs of unrecognised bytes
    static const QString kDamageTitle;
    static const QString kReplaceQuestion; // %1: the file's name
    static const QString kSaveAsTitle;
    static const QString kReloadQuestion;    // the unmodified file changed on disk
    static const QString kReloadTitle;
    static const QString kOverwriteQuestion; // the modified file changed on disk, or at Save
    // The longest line the editor lays out within about a second (a longer one held the
    // window for minutes).
    static constexpr qsizetype kLongestLine = 500000;
    // A longer text is loaded in pieces of this many characters, one per pass of the event loop.
    static constexpr qsizetype kPiece = 262144;

    explicit Document(const Controls &controls, QObject *parent = nullptr);

    // The file the document is saved to; empty while untitled.
    QString fileName() const { return m_fileName; }
    bool isModified() const;

    // Opens a file named at start-up, when one exists by that name. Unsaved text already in
    // the editor (restored after a crash) is offered for saving first, unless it is that file's.
    void openAtStart(const QString &path);

    // Puts text kept from a crashed session in the editor as the unsaved version of fileName
    // (empty: untitled), after offering to save what the editor holds. False when the editor's
    // text had to stay.
    // encoding is a name as encodingName gives it.
    bool restore(const QString &text, const QString &fileName, const QString &encoding);

    // While a save writes a file where it stands, keep(path) holds a complete copy of the text
    // elsewhere, on the disk, and release() lets it go once the save is through.
    void setSafetyCopy(std::function<bool(const QString &path)> keep,
                       std::function<void()> release);

    // Compares the file on disk with the version in the editor and asks when another program
    // changed, replaced or deleted it. Runs when the window is activated and when the file
    // changes while the window is active.
    void checkDisk();

    // The encoding the document is saved in, by name ("GB18030", "UTF-8 BOM", …).
    QString encodingName() const;

    // Asks to save a modified, non-empty document. False when the user answered Cancel, or Yes
    // and the save did not happen: the caller must not go on.
    bool offerSave();

    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    bool mnuFileSave_Click();
    bool mnuFileSaveAs_Click();
    void mnuFileExit_Click();

    // True when the window may close.
    bool Form_QueryUnload();

    void rt1_OLEDragDrop(const QMimeData *data);

signals:
    // A line for the message pane.
    void note(const QString &line);
    // The document's file changed: carried when the same text was saved under the new name.
    void fileNameChanged(const QString &fileName, bool carried);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mayOverwriteChanges(const QString &path);
    bool isDocumentFile(const QString &path) const;
    void reload();

    bool load(const QString &path, const std::function<void()> &loaded);
    void display(const QString &text);
    void displayInPieces(const QString &text, const std::function<void()> &loaded);
    void adopt(const QString &path, const QString &line);
    bool write(const QString &path, const QString &failure);
    bool mayReplaceDamage(const QString &path);
    void setModified(bool modified);
    void setFileName(const QString &path, bool carried);
    void startUntitled();
    void noteEncodingFallback();
    void takeLocaleEncoding();
    bool mayReplace(const QString &path);

    Controls m;
    QString m_fileName;
    TextFile::Format m_format; // the encoding the file was found in; the locale's for a new one
    // The locale's encoding when new documents cannot be saved in it, until that is said.
    QString m_unwritableEncoding;
    // A file whose unrecognised bytes a save would replace, and how many runs of them.
    QString m_damagedPath;
    qsizetype m_damage = 0;
    bool m_exiting = false;
    bool m_loading = false; // a long text is still going in

    DiskWatch *m_disk;
    QTimer *m_diskSettle; // a write by another program comes in several steps
    DiskWatch::Version m_loaded; // the file as load() read it
    bool m_askingAboutDisk = false;
    std::function<bool(const QString &)> m_keepCopy;
    std::function<void()> m_releaseCopy;
};
