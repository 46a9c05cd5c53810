#include "platform/ui/keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace Keys {

void post(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

void send(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(focus, &release);
}

void type(const QString &text)
{
    const qsizetype n = text.size();
    // Length of the printable character at i: 2 for a surrogate pair, 0 when not printable.
    auto printable = [&](qsizetype i) -> qsizetype {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            return QChar::isPrint(QChar::surrogateToUcs4(c, text.at(i + 1))) ? 2 : 0;
        return c.isPrint() ? 1 : 0;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            i += text.mid(i, 2) == u"\r\n" ? 2 : 1; // CR LF is one Enter
            post(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            continue;
        }
        if (c == u'\t') {
            ++i;
            post(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            continue;
        }
        // A run of printable characters goes as one event, as the keyboard's own key
        // compression delivers fast typing: an editor lays a long line out once, not per key.
        qsizetype end = i;
        while (end < n && printable(end) > 0)
            end += printable(end);
        if (end == i)
            end = i + 1; // not printable: its own key, for the widget to take or ignore
        const ushort u = c.unicode();
        const bool oneAscii = end == i + 1 && u >= 0x20 && u < 0x7f;
        post(oneAscii ? c.toUpper().unicode() : int(Qt::Key_unknown), Qt::NoModifier,
             text.mid(i, end - i));
        i = end;
    }
}

} // namespace Keys
