#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// The start-up probes' shared reporting: "painted" once the first frame is out,
// then, after a short idle spell, the memory figures, then exit.
namespace StartupProbe {

inline QByteArray statusField(const QByteArray &status, const char *name)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name) + 1).simplified().split(' ').value(0);
    return "0";
}

inline void reportMemoryAndQuit()
{
    QFile file(QStringLiteral("/proc/self/status"));
    file.open(QIODevice::ReadOnly);
    const QByteArray status = file.readAll();
    std::printf("memory VmHWM_kB=%s VmRSS_kB=%s\n", statusField(status, "VmHWM").constData(),
                statusField(status, "VmRSS").constData());
    std::fflush(stdout);
    QCoreApplication::quit();
}

// Watches every widget of the window, since the frame is out only after the whole tree paints.
class FirstPaintFilter : public QObject
{
public:
    explicit FirstPaintFilter(QWidget *window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_seen = true;
            // A zero timer fires after the current paint pass has been flushed to the screen.
            QTimer::singleShot(0, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                QTimer::singleShot(300, &reportMemoryAndQuit);
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

inline void watch(QWidget *window)
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintFilter(window));
}

} // namespace StartupProbe
