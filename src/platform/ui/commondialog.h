#pragma once

#include <QObject>
#include <QString>

class QWidget;

// One file dialog object shared by every command: Filter and FileName are set before each
// use and FileName is kept between uses. Qt's own dialog, so it is Chinese everywhere.
class CommonDialog : public QObject
{
    Q_OBJECT
public:
    explicit CommonDialog(QWidget *owner);

    QString Filter;   // "description|pattern|description|pattern…"
    QString FileName; // proposed before, chosen after; empty after a cancel

    // True when a file was chosen.
    bool ShowOpen();
    bool ShowSave();

    // "C代码文件|*.C|所有文件|*.*" as Qt's "C代码文件 (*.C);;所有文件 (*.*)".
    static QString toQtFilter(const QString &filter);

private:
    bool show(bool save);
    QWidget *m_owner;
};
