#include "editing/templates.h"

#include "platform/textfile.h"

#include <QComboBox>

Templates::Templates(std::array<QComboBox *, 2> Combo1, std::function<QString()> functionDir,
                     QObject *parent)
    : QObject(parent), m_Combo1(Combo1), m_functionDir(std::move(functionDir))
{
    for (int index = 0; index < 2; ++index)
        connect(m_Combo1[index], &QComboBox::activated, this, [this, index] { Combo1_Click(index); });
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
