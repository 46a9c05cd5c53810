#include "editing/templates.h"

#include "platform/keys.h"
#include "platform/richtextbox.h"
#include "platform/textfile.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

const QString kInclude = QStringLiteral("# include");

} // namespace

Templates::Templates(std::array<QComboBox *, 2> Combo1, std::array<QPushButton *, 2> Command2,
                     QLineEdit *Text1, QPushButton *Command1, RichTextBox *rt1,
                     std::function<QString()> functionDir, QObject *parent)
    : QObject(parent), m_Combo1(Combo1), m_Text1(Text1), m_rt1(rt1),
      m_functionDir(std::move(functionDir))
{
    for (int index = 0; index < 2; ++index) {
        connect(m_Combo1[index], &QComboBox::activated, this,
                [this, index] { Combo1_Click(index); });
        connect(Command2[index], &QPushButton::clicked, this,
                [this, index] { Command2_Click(index); });
    }
    connect(Command1, &QPushButton::clicked, this, &Templates::Command1_Click);
}

QString Templates::templateFile(const QString &functionDir, const QString &entry)
{
    if (entry.isEmpty())
        return QString(); // an empty entry names no file
    return functionDir + entry.chopped(1) + QStringLiteral(".txt");
}

void Templates::Combo1_Click(int index)
{
    if (index != 0)
        return;
    QComboBox *functions = m_Combo1[1];
    functions->clear();
    const QString file = templateFile(m_functionDir(), m_Combo1[0]->currentText());
    QStringList lines;
    if (file.isEmpty() || !TextFile::readLines(file, &lines) || lines.size() < 2)
        return;
    lines.removeFirst(); // the include line is never listed
    functions->addItems(lines);
    functions->setCurrentIndex(0);
}

void Templates::Command2_Click(int index)
{
    if (index == 1) {
        // With no function chosen there is nothing to stage, and the staging box keeps its text.
        if (m_Combo1[1]->currentIndex() >= 0)
            m_Text1->setText(m_Combo1[1]->currentText());
        return;
    }
    const QString entry = m_Combo1[0]->currentText();
    const QString file = templateFile(m_functionDir(), entry);
    QStringList lines;
    if (!entry.contains(u'#') || file.isEmpty() || !TextFile::readLines(file, &lines)
        || lines.isEmpty() || !lines.first().contains(kInclude))
        return;
    m_Text1->setText(lines.first());
}

void Templates::Command1_Click()
{
    m_rt1->setFocus();
    const QString text = m_Text1->text();
    if (text.contains(kInclude)) {
        // Put in as it reads, one undo step, never re-indented as typed keys would be.
        QTextCursor top = m_rt1->textCursor();
        top.setPosition(0);
        top.insertText(text + u'\n');
        m_rt1->setTextCursor(top);
        return;
    }
    QString expanded = text;
    expanded.replace(QStringLiteral("vbcrlf"), QStringLiteral("\r\n"));
    // Replaces every format the clipboard held.
    QGuiApplication::clipboard()->setText(TextFile::withNativeLineEnds(expanded));
    Keys::post(Qt::Key_V, Qt::ControlModifier);
}
