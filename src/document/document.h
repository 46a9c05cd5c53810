#pragma once

#include <QObject>
#include <QString>

#include <functional>

class CommonDialog;
class MessagePane;
class QAction;
class QMimeData;
class QWidget;
class RichTextBox;

// New, Open, Save, Save As, Exit, the save prompt before abandoning a document, and dropped
// files. No command abandons unsaved work unless the user said No or the save went through.
class Document : public QObject
{
    Q_OBJECT
public:
    // What the document commands may touch: the window's state and the controls they use.
    struct Controls
    {
        QWidget *window;      // owns the prompt; closed by Exit
        RichTextBox *rt1;
        CommonDialog *cmd1;
        QAction *mnuFileSave;
        MessagePane *pane;
        bool *modified;
        QString *curFileName;
        std::function<void()> recolourEditor;
    };

    static const QString kFilter;
    static const QString kPrompt;
    static const QString kPromptTitle;

    explicit Document(const Controls &controls, QObject *parent = nullptr);

    // Asks to save a modified, non-empty document. False when the user answered Yes and the
    // save did not happen: the caller must not go on.
    bool offerSave();

    void mnuFile_Click();
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    bool mnuFileSave_Click();
    bool mnuFileSaveAs_Click();
    void mnuFileExit_Click();

    // True when the window may close.
    bool Form_QueryUnload();

    void rt1_OLEDragDrop(const QMimeData *data);

private:
    bool load(const QString &path);
    bool write(const QString &path, const QString &failure);
    void note(const QString &text);

    Controls m;
    bool m_exiting = false;
};
