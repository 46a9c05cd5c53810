#include "toolchain/run/runconsole.h"

#include "platform/launcher.h"
#include "platform/processtree.h"
#include "platform/pty.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

} // namespace

RunConsole::RunConsole(QObject *parent) : QObject(parent), m_pty(new Pty(this))
{
    connect(m_pty, &Pty::readyRead, this, [this](const QByteArray &bytes) {
        toWindow(bytes);
        emit output(bytes);
    });
}

RunConsole::~RunConsole()
{
    closeWindow();
}

QByteArray RunConsole::stopKey()
{
    return QByteArrayLiteral("\x1b[1;5Q");
}

QString RunConsole::relayProgram()
{
    const QString chosen = qEnvironmentVariable("WRENPAD_RELAY_PROGRAM");
    if (!chosen.isEmpty())
        return chosen;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/wrenpad-relay");
}

bool RunConsole::open(bool window, const QString &title, QString *error)
{
    QString reason;
    if (!m_pty->open(kColumns, kRows, &reason)) {
        if (error)
            *error = QStringLiteral("无法为程序建立终端（%1）").arg(reason);
        return false;
    }
    if (window)
        startWindow(title);
    return true;
}

void RunConsole::startWindow(const QString &title)
{
    QString program;
    QStringList arguments;
    if (!Launcher::terminal(title, &program, &arguments) || !m_socketDir.isValid())
        return;
    const QString relay = relayProgram();
    if (!QFileInfo(relay).isExecutable())
        return;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMostCandidates);
    const QString socketPath = m_socketDir.filePath(QStringLiteral("relay"));
    if (!m_server->listen(socketPath)) {
        delete m_server;
        m_server = nullptr;
        return;
    }
    // Only the relay we start knows this: any other local client is turned away.
    m_token = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    connect(m_server, &QLocalServer::newConnection, this, &RunConsole::relayConnected);

    m_terminal = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WRENPAD_RELAY"), socketPath);
    environment.insert(QStringLiteral("WRENPAD_RELAY_TOKEN"), QString::fromLatin1(m_token));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    m_terminal->setProcessEnvironment(environment);
    m_terminal->setProgram(program);
    m_terminal->setArguments(arguments << relay);
    m_terminal->setStandardInputFile(QProcess::nullDevice());
    m_terminal->setStandardOutputFile(QProcess::nullDevice());
    m_terminal->setStandardErrorFile(QProcess::nullDevice());
    m_terminal->setChildProcessModifier([] { ProcessTree::childSetup(true); });
    connect(m_terminal, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            lose(QStringLiteral("运行窗口（%1）不能启动").arg(m_terminal->program()));
    });
    connect(m_terminal, &QProcess::finished, this, [this] {
        // Some terminals hand the window to a server and return at once: the relay decides.
        if (!m_relay && !m_authenticated)
            lose(QStringLiteral("运行窗口在连上之前就关闭了"));
    });
    m_startLimit = new QTimer(this);
    m_startLimit->setSingleShot(true);
    connect(m_startLimit, &QTimer::timeout, this, [this] {
        lose(QStringLiteral("运行窗口在 %1 秒内没有出现").arg(Limits::kWindowStartMs / 1000));
    });
    m_startLimit->start(Limits::kWindowStartMs);
    m_terminal->start();
    ProcessTree::own(m_terminal);
}

// Any client of this user may connect, several at once: each is heard until it sends a line,
// and only the one whose line is the token becomes the relay. A silent or wrong client is
// dropped on its own, never ending the run; the start limit bounds the wait for the right one.
void RunConsole::relayConnected()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_authenticated || m_hellos.size() >= kMostCandidates) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_hellos.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket == m_relay)
                relayRead(socket->readAll());
            else
                candidateRead(socket);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (socket != m_relay) {
                dropCandidate(socket);
                return;
            }
            m_relay = nullptr;
            socket->deleteLater();
            lose(QStringLiteral("运行窗口被关闭了"));
        });
    }
}

void RunConsole::dropCandidate(QLocalSocket *socket)
{
    if (!m_hellos.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void RunConsole::candidateRead(QLocalSocket *socket)
{
    QByteArray &hello = m_hellos[socket];
    hello += socket->readAll();
    const qsizetype end = hello.indexOf('\n');
    if (end < 0) {
        if (hello.size() > 256)
            dropCandidate(socket);
        return;
    }
    // Compared in full whatever differs, so the time taken tells nothing of the token.
    const QByteArray line = hello.left(end);
    unsigned char differs = line.size() != m_token.size();
    for (qsizetype i = 0; i < m_token.size(); ++i)
        differs |= uchar(m_token[i]) ^ uchar(i < line.size() ? line[i] : 0);
    if (differs) {
        dropCandidate(socket);
        return;
    }
    const QByteArray rest = hello.mid(end + 1);
    m_hellos.remove(socket);
    for (QLocalSocket *other : m_hellos.keys())
        dropCandidate(other);
    m_relay = socket;
    m_authenticated = true;
    m_startLimit->stop();
    if (!m_early.isEmpty())
        send('O', m_early);
    m_early.clear();
    emit windowReady();
    // The program ended before its window came up: the window shows it all the same.
    if (m_finished) {
        sendClosing(m_pendingClosing);
        return;
    }
    relayRead(rest);
}

void RunConsole::relayRead(const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_finished)
        return;
    const qsizetype stop = bytes.indexOf(stopKey());
    if (stop >= 0) {
        write(m_toProgram.encode(m_fromKeys.decode(bytes.left(stop))));
        emit stopRequested();
        return;
    }
    write(m_toProgram.encode(m_fromKeys.decode(bytes)));
}

void RunConsole::lose(const QString &why)
{
    if (m_closingSent)
        return;
    if (m_finished) {
        // A window still coming when the program ended never showed up: nothing to wait for.
        closeWindow();
        return;
    }
    m_finished = true;
    closeWindow();
    emit windowLost(why);
}

void RunConsole::send(char type, const QByteArray &payload)
{
    if (!m_relay || !m_authenticated)
        return;
    QByteArray frame(5, '\0');
    frame[0] = type;
    const quint32 size = quint32(payload.size());
    frame[1] = char(size >> 24);
    frame[2] = char(size >> 16);
    frame[3] = char(size >> 8);
    frame[4] = char(size);
    m_relay->write(frame + payload);
}

void RunConsole::toWindow(const QByteArray &bytes)
{
    if (!m_terminal || m_finished)
        return;
    const QByteArray text = QString(m_fromProgram.decode(bytes)).toUtf8();
    if (m_authenticated)
        send('O', text);
    else
        m_early += text;
}

QString RunConsole::ttyName() const
{
    return m_pty->slaveName();
}

void RunConsole::attachChild(const char *ttyName)
{
    Pty::attachChild(ttyName);
}

bool RunConsole::hasWindow() const
{
    return m_terminal != nullptr;
}

void RunConsole::write(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        m_pty->write(bytes);
}

void RunConsole::drain()
{
    m_pty->readAvailable();
}

void RunConsole::finish(const QString &closingLine)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_relay && m_authenticated) {
        sendClosing(closingLine);
        return;
    }
    if (m_startLimit && m_startLimit->isActive())
        m_pendingClosing = closingLine;
    else
        closeWindow();
}

void RunConsole::sendClosing(const QString &closingLine)
{
    m_closingSent = true;
    send('E', (QStringLiteral("\r\n") + closingLine).toUtf8());
    // The window now belongs to its key; the relay ends it, and with it the terminal.
    m_relay->flush();
    m_relay->disconnectFromServer();
}

void RunConsole::raise()
{
    send('R', {});
}

void RunConsole::closeWindow()
{
    for (QLocalSocket *other : m_hellos.keys())
        dropCandidate(other);
    if (m_relay) {
        m_relay->disconnect(this);
        m_relay->abort();
        m_relay->deleteLater();
        m_relay = nullptr;
    }
    if (m_terminal) {
        m_terminal->disconnect(this);
        if (m_terminal->state() != QProcess::NotRunning) {
            ProcessTree::kill(m_terminal->processId(), QString());
            m_terminal->kill();
        }
    }
}
