#include "editing/findbox.h"

#include "platform/ui/richtextbox.h"
#include "platform/ui/windowdecor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>

namespace {

// Characters of a C name: a whole-word match is not part of a longer name.
bool isNameChar(QChar c)
{
    return c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber());
}

} // namespace

FindBox::FindBox(RichTextBox *editor, QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("findBox"));
    setFont(parent->font()); // a window of its own does not inherit it
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    WindowDecor::closeButtonOnly(this);

    auto *layout = new QGridLayout(this);
    auto addEdit = [&](const QString &caption, const char *name, int row) {
        auto *label = new QLabel(caption, this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(220);
        label->setBuddy(edit);
        layout->addWidget(label, row, 0);
        layout->addWidget(edit, row, 1);
        return std::pair{label, edit};
    };
    m_what = addEdit(QStringLiteral("查找内容(&N)："), "findWhat", 0).second;
    std::tie(m_withCaption, m_with) = addEdit(QStringLiteral("替换为(&P)："), "replaceWith", 1);

    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_case->setObjectName(QStringLiteral("matchCase"));
    m_word = new QCheckBox(QStringLiteral("全字匹配"), this);
    m_word->setObjectName(QStringLiteral("wholeWord"));
    auto *options = new QHBoxLayout;
    options->addWidget(m_case);
    options->addWidget(m_word);
    options->addStretch();
    layout->addLayout(options, 2, 0, 1, 2);

    auto button = [&](const QString &caption, const char *name, int row) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        layout->addWidget(b, row, 2);
        return b;
    };
    m_next = button(QStringLiteral("查找下一个"), "findNext", 0);
    m_replace = button(QStringLiteral("替换"), "replace", 1);
    m_replaceAll = button(QStringLiteral("全部替换"), "replaceAll", 2);
    connect(m_next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(m_replace, &QPushButton::clicked, this, &FindBox::replaceOne);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindBox::replaceAll);

    // Where the box says that the search went round the end, or found nothing.
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText); // it quotes what was searched for
    m_status->setObjectName(QStringLiteral("findStatus"));
    layout->addWidget(m_status, 3, 0, 1, 3);

    // Closing leaves the match selected in the editor, ready to type over or go on from.
    connect(this, &QDialog::finished, this, [this] {
        m_editor->activateWindow();
        m_editor->setFocus();
    });
}

void FindBox::openFind()
{
    open(false);
}

void FindBox::openReplace()
{
    open(true);
}

void FindBox::open(bool replacing)
{
    setWindowTitle(replacing ? QStringLiteral("替换") : QStringLiteral("查找"));
    m_withCaption->setVisible(replacing);
    m_with->setVisible(replacing);
    m_replace->setVisible(replacing);
    m_replaceAll->setVisible(replacing);
    m_status->clear();
    // A selection on one line is what the user most likely wants to find.
    const QString selected = m_editor->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_what->setText(selected);
    adjustSize();
    show();
    raise();
    activateWindow();
    m_what->setFocus();
    m_what->selectAll();
}

void FindBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        findNext(event->modifiers() & Qt::ShiftModifier);
        event->accept(); // taken here, or the window system hands it on a second time
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes
}

QRegularExpression FindBox::pattern() const
{
    const QString what = m_what->text();
    QString expr = QRegularExpression::escape(what);
    if (m_word->isChecked()) {
        // Only an end that is itself part of a name needs a boundary there.
        if (isNameChar(what.front()))
            expr.prepend(QStringLiteral("(?<![A-Za-z0-9_])"));
        if (isNameChar(what.back()))
            expr.append(QStringLiteral("(?![A-Za-z0-9_])"));
    }
    return QRegularExpression(expr, m_case->isChecked()
                                        ? QRegularExpression::NoPatternOption
                                        : QRegularExpression::CaseInsensitiveOption);
}

QTextDocument::FindFlags FindBox::flags() const
{
    return m_case->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
}

QTextCursor FindBox::search(const QTextCursor &from, bool backward) const
{
    QTextDocument::FindFlags options = flags();
    if (backward)
        options |= QTextDocument::FindBackward;
    return m_editor->document()->find(pattern(), from, options);
}

bool FindBox::findNext(bool backward)
{
    m_status->clear();
    if (m_what->text().isEmpty())
        return false;
    QTextCursor found = search(m_editor->textCursor(), backward);
    if (found.isNull()) {
        QTextCursor edge(m_editor->document());
        if (backward)
            edge.movePosition(QTextCursor::End);
        found = search(edge, backward);
        if (found.isNull()) {
            m_status->setText(QStringLiteral("找不到“%1”").arg(m_what->text()));
            return false;
        }
        m_status->setText(backward ? QStringLiteral("已到文件开头，从文件末尾继续查找")
                                   : QStringLiteral("已到文件末尾，从文件开头继续查找"));
    }
    m_editor->setTextCursor(found); // and scrolls it into view
    return true;
}

void FindBox::replaceOne()
{
    QTextCursor selected = m_editor->textCursor();
    if (selected.hasSelection()) {
        QTextCursor start = selected;
        start.setPosition(selected.selectionStart());
        const QTextCursor found = search(start, false);
        if (!found.isNull() && found.selectionStart() == selected.selectionStart()
            && found.selectionEnd() == selected.selectionEnd()) {
            selected.insertText(m_with->text());
            m_editor->setTextCursor(selected);
        }
    }
    findNext();
}

int FindBox::replaceAll()
{
    m_status->clear();
    if (m_what->text().isEmpty())
        return 0;
    const QRegularExpression expr = pattern();
    const QString with = m_with->text();
    QTextDocument *doc = m_editor->document();
    QTextCursor edit(doc);
    int count = 0;
    edit.beginEditBlock(); // one undo step for the lot
    for (QTextCursor found = doc->find(expr, 0, flags()); !found.isNull();
         found = doc->find(expr, found, flags())) {
        found.insertText(with);
        ++count;
    }
    edit.endEditBlock();
    m_status->setText(count ? QStringLiteral("已替换 %1 处").arg(count)
                            : QStringLiteral("找不到“%1”").arg(m_what->text()));
    return count;
}
