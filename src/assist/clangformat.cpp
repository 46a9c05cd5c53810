#include "assist/clangformat.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

ClangFormat::ClangFormat(QObject *parent)
    : QObject(parent), m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        stop();
        emit failed(QStringLiteral("格式化代码：clang-format 超过 %1 秒没有结束，已停止，代码未改动")
                        .arg(kTimeoutMs / 1000));
    });
}

ClangFormat::~ClangFormat()
{
    stop();
}

QString ClangFormat::style()
{
    // The templates in function/: Allman braces, 4 spaces, `case` one step in, `} while` kept
    // together; the student's own line breaks and include order stay.
    return QStringLiteral(
        "{BasedOnStyle: LLVM, IndentWidth: 4, TabWidth: 4, UseTab: Never, "
        "BreakBeforeBraces: Allman, IndentCaseLabels: true, ColumnLimit: 0, "
        "AllowShortCaseLabelsOnASingleLine: true, AllowShortIfStatementsOnASingleLine: Never, "
        "AllowShortLoopsOnASingleLine: false, AllowShortFunctionsOnASingleLine: None, "
        "AllowShortBlocksOnASingleLine: Never, SortIncludes: Never, ReflowComments: false, "
        "SpaceBeforeParens: ControlStatements, PointerAlignment: Right, "
        "MaxEmptyLinesToKeep: 2, KeepEmptyLinesAtTheStartOfBlocks: false}");
}

bool ClangFormat::sameCode(QStringView text, QStringView formatted)
{
    qsizetype i = 0, j = 0;
    for (;;) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        while (j < formatted.size() && formatted[j].isSpace())
            ++j;
        if (i == text.size() || j == formatted.size())
            return i == text.size() && j == formatted.size();
        if (text[i] != formatted[j])
            return false;
        ++i;
        ++j;
    }
}

void ClangFormat::stop()
{
    m_timeout->stop();
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    if (process->state() != QProcess::NotRunning)
        process->kill(); // deleted once it has ended
    else
        process->deleteLater();
}

void ClangFormat::format(const QString &text)
{
    stop();
    QString program = QStandardPaths::findExecutable(QStringLiteral("clang-format"));
    for (int version = 19; program.isEmpty() && version >= 11; --version)
        program = QStandardPaths::findExecutable(QStringLiteral("clang-format-%1").arg(version));
    if (program.isEmpty()) {
        emit failed(QStringLiteral("格式化代码：找不到 clang-format（Debian 软件包 clang-format），代码未改动"));
        return;
    }
    m_text = text;
    m_process = new QProcess(this);
    QProcess *process = m_process;
    process->setProgram(program);
    process->setArguments({QStringLiteral("--style=") + style(),
                           QStringLiteral("--assume-filename=temp.c")});
    process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                if (process != m_process)
                    return;
                m_process = nullptr;
                m_timeout->stop();
                const QString result = QString::fromUtf8(process->readAllStandardOutput());
                if (status != QProcess::NormalExit || code != 0) {
                    const QString why = QString::fromUtf8(process->readAllStandardError())
                                            .section(u'\n', 0, 0).trimmed();
                    emit failed(QStringLiteral("格式化代码：clang-format 异常结束%1，代码未改动")
                                    .arg(why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why)));
                } else if (!sameCode(m_text, result))
                    emit failed(QStringLiteral("格式化代码：clang-format 改动了空白以外的内容，未采用，代码未改动"));
                else
                    emit formatted(m_text, result);
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart || process != m_process)
            return;
        m_process = nullptr;
        m_timeout->stop();
        process->deleteLater();
        emit failed(QStringLiteral("格式化代码：无法启动 clang-format（%1），代码未改动")
                        .arg(process->errorString()));
    });
    process->start();
    process->write(text.toUtf8());
    process->closeWriteChannel();
    m_timeout->start(kTimeoutMs);
}
