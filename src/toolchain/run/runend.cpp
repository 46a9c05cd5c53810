#include "toolchain/run/runend.h"

#include "toolchain/run/limits.h"


namespace RunEnd {

namespace {

QString programLine(const RunSession::Result &result, const RunTexts &texts)
{
    if (result.end == RunSession::Result::End::Exited) {
        if (result.exitCode == 0)
            return {};
        return texts.text(QStringLiteral("end-exit-code"), {{"code", QString::number(result.exitCode)}});
    }
    return texts.text(QStringLiteral("end-signal"),
                      {{"number", QString::number(result.signal)},
                       {"signal", result.signalName},
                       // A signal without words of its own: its number and name say all.
                       {"meaning", texts.text(QStringLiteral("signal-") + result.signalName.toLower())}});
}

} // namespace

RunTexts texts(const RunSession::Result &result)
{
    RunTexts texts;
    if (!result.texts.isEmpty())
        texts.load(result.texts);
    return texts;
}

QString closingLines(const RunSession::Result &result)
{
    using End = RunSession::Result::End;
    const RunTexts table = texts(result);
    const QString crLf = QStringLiteral("\r\n");
    QString lines;
    if (result.outputCut)
        lines += crLf + table.text(QStringLiteral("end-output-cut"), {{"mib", QString::number(Limits::kOutputMiB)}});
    switch (result.end) {
    case End::Stopped:
        return lines + crLf + table.text(QStringLiteral("end-stopped"));
    case End::TimeLimit:
        return lines + crLf
            + table.text(QStringLiteral("end-time-limit"),
                         {{"seconds", QString::number(result.timeLimitMs / 1000.0)}});
    case End::MemoryLimit:
        return lines + crLf
            + table.text(QStringLiteral("end-memory-limit"),
                         {{"mib", QString::number(result.memoryLimitBytes >> 20)}});
    case End::OutputLimit:
        return lines + crLf + table.text(QStringLiteral("end-output-limit"));
    case End::TerminalClosed:
    case End::NotStarted:
        return lines + crLf + QStringLiteral("（%1，程序已被终止）").arg(result.error);
    case End::Exited:
    case End::Signalled:
        break;
    }
    const QString line = programLine(result, table);
    return line.isEmpty() ? lines : lines + crLf + line;
}

} // namespace RunEnd
