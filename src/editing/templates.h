#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QComboBox;

// The library list and the function list of the top row.
class Templates : public QObject
{
    Q_OBJECT
public:
    // functionDir is derived afresh at each use.
    Templates(std::array<QComboBox *, 2> Combo1, std::function<QString()> functionDir,
              QObject *parent = nullptr);

    // Index 0 reloads the function list from the chosen library's file; index 1 does nothing.
    void Combo1_Click(int index);

    // The template file of a library entry: the entry without its last character, ".txt".
    static QString templateFile(const QString &functionDir, const QString &entry);

private:
    std::array<QComboBox *, 2> m_Combo1;
    std::function<QString()> m_functionDir;
};
