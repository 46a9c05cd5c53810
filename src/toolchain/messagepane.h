#pragma once

#include <QObject>
#include <QString>

#include "toolchain/diagnostics.h"

class QTextBlock;
class RichTextBox;

// The message pane: a log that only grows by appended blocks, back to the banner on clear,
// always scrolled to its last line.
class MessagePane : public QObject
{
    Q_OBJECT
public:
    static const QString kBanner;

    explicit MessagePane(RichTextBox *tx1, QObject *parent = nullptr);

    // The longest line the pane lays out in one piece: longer lines are cut, since laying
    // out one endless line holds the window for minutes.
    static constexpr qsizetype kLongestLine = 4096;

    // Appends the block as it stands, long lines cut into pieces; costs the same however long
    // the log already is.
    void appendToPane(const QString &block);

    // Appends a line of its own.
    void note(const QString &line);

    // The block with every line longer than kLongestLine cut into lines of that length.
    static QString cutLongLines(const QString &block);

    void Menu_cls_Click();

signals:
    // A line naming a place in the source was double-clicked, or Enter pressed on it.
    void positionChosen(const SourcePosition &at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lineChosen(const QTextBlock &block);

    void tx1_Change();

    RichTextBox *m_tx1;
};
