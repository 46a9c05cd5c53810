#pragma once

#include "csource/csource.h"

#include <QColor>
#include <QObject>
#include <QStringView>
#include <QTextEdit>

#include <vector>

class QTextBlock;
class RichTextBox;

// Marks the bracket beside the caret and its partner; brackets inside strings, character
// constants and comments do not count. A bracket without a proper partner is marked red.
class BracketMarks : public QObject
{
    Q_OBJECT
public:
    static const QColor kPair;
    static const QColor kMismatch;
    // Lines searched each way for a partner, so a keystroke's cost stays bounded.
    static constexpr int kSearchLines = 20000;

    explicit BracketMarks(RichTextBox *editor, QObject *parent = nullptr);

    struct Match
    {
        int bracket = -1; // document positions; -1 when there is none
        int partner = -1; // -1 when too far to tell, -2 when the text has none

        bool matched = false;
    };
    // The bracket right after the caret, else the one right before it, and its partner.
    Match matchAt(int docPos);

private:
    using State = CSource::State;
    State stateAtStart(const QTextBlock &block);
    static State lexLine(QStringView text, State state, std::vector<int> *brackets);
    void refresh();
    struct Shown
    {
        int bracket = -1, partner = -1;
        bool matched = false;
        bool operator==(const Shown &o) const
        {
            return bracket == o.bracket && partner == o.partner && matched == o.matched;
        }
    };
    Shown currentlyShown() const;

    RichTextBox *m_editor;
    QList<QTextEdit::ExtraSelection> m_marks; // their cursors follow the text's edits
    struct Seen
    {
        int position = -1, anchor = -1, revision = -1;
        bool operator==(const Seen &o) const
        {
            return position == o.position && anchor == o.anchor && revision == o.revision;
        }
    } m_seen;
    // Lexer state at the end of each block; the first m_valid entries are current.
    std::vector<State> m_endState;
    int m_valid = 0;
};
