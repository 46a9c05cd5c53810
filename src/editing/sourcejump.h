#pragma once

#include <QObject>

struct SourcePosition;
class RichTextBox;

// Takes the caret to a place a message names: the line in the middle of the view, the editor
// focused, the line marked until the next edit or build.
class SourceJump : public QObject
{
    Q_OBJECT
public:
    explicit SourceJump(RichTextBox *rt1, QObject *parent = nullptr);

    // A line beyond the end goes to the last line, a column beyond the line's end to its end.
    void go(const SourcePosition &at);

    void clearMark();

signals:
    // The caret has moved: the caret-line caption should follow.
    void moved();

private:
    RichTextBox *m_rt1;
    bool m_marked = false;
};
