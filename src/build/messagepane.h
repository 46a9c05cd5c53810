#pragma once

#include <QObject>
#include <QString>

class RichTextBox;

// The message pane: a log that only grows by appended blocks, back to the banner on clear,
// always scrolled to its last line.
class MessagePane : public QObject
{
    Q_OBJECT
public:
    static const QString kBanner;

    explicit MessagePane(RichTextBox *tx1, QObject *parent = nullptr);

    // Appends the block as it stands; costs the same however long the log already is.
    void appendToPane(const QString &block);

    void Menu_cls_Click();

private:
    void tx1_Change();

    RichTextBox *m_tx1;
};
