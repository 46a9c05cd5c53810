#include "support/pane.h"

#include "platform/ui/richtextbox.h"

#include <QRegularExpression>

QString lastNote(const RichTextBox *pane)
{
    const QString text = pane->Text();
    return text.mid(text.lastIndexOf(QStringLiteral("\r\n")));
}

QString withoutBuildSeparators(QString text)
{
    return text.remove(QStringLiteral("\r\n─────────────────────"));
}

bool notesMatch(const QString &actual, const QString &expected)
{
    const QString reason = QStringLiteral("（…）");
    QStringList parts = expected.split(reason);
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        parts.join(QStringLiteral("（[^）\\r\\n]+）"))));
    return pattern.match(actual).hasMatch();
}
