#pragma once

#include "toolchain/run/limits.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <memory>

class Pty;
class QLocalServer;
class QLocalSocket;
class QProcess;
class QTimer;

// The terminal a program runs on: a pseudo-terminal that Wrenpad holds, and with a desktop a
// terminal window that only shows it and passes the keys, through Wrenpad's relay program over
// a local socket. The program's bytes are GB18030; the window gets UTF-8. Owns no widget.
class RunConsole : public QObject
{
    Q_OBJECT
public:
    explicit RunConsole(QObject *parent = nullptr);
    ~RunConsole() override; // closes the window and the pseudo-terminal

    // Opens the pseudo-terminal, and with `window` and a desktop a terminal window on it
    // (titled `title`). False with a Chinese reason when not even the pseudo-terminal opens;
    // a missing terminal emulator is no failure: hasWindow() is then false.
    bool open(bool window, const QString &title, QString *error);

    // The slave device a program is given as its terminal ("/dev/pts/N").
    QString ttyName() const;
    // To call in a child process between fork and exec: a new session with the slave as its
    // controlling terminal and as standard input, output and error.
    static void attachChild(const char *ttyName);

    bool hasWindow() const;
    // Input for the program, as typed (GB18030).
    void write(const QByteArray &bytes);
    // Reads what the program wrote last, before its end is told.
    void drain();
    // Shows the window's closing line; any key then closes the window.
    void finish(const QString &closingLine);
    void raise();
    // Closes the window (if any) at once.
    void closeWindow();

    // ESC [ 1 ; 5 Q: Ctrl+F2 as a terminal sends it.
    static QByteArray stopKey();

signals:
    // What the program wrote, raw (GB18030), as it came.
    void output(const QByteArray &bytes);
    // Ctrl+F2 was pressed in the terminal window.
    void stopRequested();
    // The window went away while the run was on (closed by the user, or it died); `why` in Chinese.
    void windowLost(const QString &why);
    // The window's relay connected: the window is up.
    void windowReady();

public:
    // How long a terminal window may take to come up.
    // The relay program beside Wrenpad's executable (WRENPAD_RELAY_PROGRAM names another).
    static QString relayProgram();

private:
    void startWindow(const QString &title);
    void relayConnected();
    void candidateRead(QLocalSocket *socket);
    void dropCandidate(QLocalSocket *socket);
    void relayRead(const QByteArray &bytes);
    void lose(const QString &why);
    void send(char type, const QByteArray &payload);
    void toWindow(const QByteArray &bytes);
    void sendClosing(const QString &closingLine);

    Pty *m_pty;
    QTemporaryDir m_socketDir; // private to this user: the relay's socket lives here
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_relay = nullptr;
    QProcess *m_terminal = nullptr;
    QTimer *m_startLimit = nullptr;
    QByteArray m_token;
    static constexpr int kMostCandidates = 8;
    QHash<QLocalSocket *, QByteArray> m_hellos; // clients not yet heard out: what each has sent
    QByteArray m_early;        // output shown before the window came up
    bool m_authenticated = false;
    bool m_finished = false;   // the program has ended
    bool m_closingSent = false; // the window has its closing line and waits for a key
    QString m_pendingClosing;  // for a window that comes up after the program ended
    QStringDecoder m_fromProgram{"GB18030"};
    QStringDecoder m_fromKeys{QStringConverter::Utf8};
    QStringEncoder m_toProgram{"GB18030"};
};
