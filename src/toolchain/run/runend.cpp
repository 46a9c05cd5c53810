#include "toolchain/run/runend.h"

#include "toolchain/run/limits.h"


namespace RunEnd {

namespace {

// What a signal usually means in a beginner's program.
QString meaning(const QString &name)
{
    if (name == QLatin1String("SEGV"))
        return QStringLiteral("段错误：程序访问了不属于它的内存，常见原因是数组下标越界、"
                              "指针未初始化、scanf 的参数忘了 &");
    if (name == QLatin1String("FPE"))
        return QStringLiteral("整数除以零");
    if (name == QLatin1String("ABRT"))
        return QStringLiteral("程序调用 abort 中止了自己，常见原因是 assert 的条件不成立，"
                              "或同一块内存被 free 了两次");
    if (name == QLatin1String("HUP"))
        return QStringLiteral("终端窗口在程序结束前被关闭了");
    if (name == QLatin1String("BUS"))
        return QStringLiteral("总线错误：程序访问了无效的内存地址，常见原因是指针未初始化");
    return {};
}

QString programLine(const RunSession::Result &result)
{
    if (result.end == RunSession::Result::End::Exited) {
        if (result.exitCode == 0)
            return {};
        return QStringLiteral("（程序退出代码：%1）若 main 写成了 void main，退出代码没有意义，"
                              "请写 int main 并用 return 0; 结束")
            .arg(result.exitCode);
    }
    return QStringLiteral("（程序因信号 %1 (SIG%2) 而终止）").arg(result.signal).arg(result.signalName)
        + meaning(result.signalName);
}

} // namespace

QString closingLines(const RunSession::Result &result)
{
    using End = RunSession::Result::End;
    const QString crLf = QStringLiteral("\r\n");
    QString lines;
    if (result.outputCut)
        lines += crLf + QStringLiteral("（输出超过 %1 MiB，其余部分已略去）").arg(Limits::kOutputMiB);
    switch (result.end) {
    case End::Stopped:
        return lines + crLf + QStringLiteral("（程序已被停止）");
    case End::TimeLimit:
        return lines + crLf
            + QStringLiteral("（运行超过 %1 秒，程序已被终止）常见原因是死循环：循环的条件一直成立")
                  .arg(result.timeLimitMs / 1000.0);
    case End::MemoryLimit:
        return lines + crLf
            + QStringLiteral("（程序占用的内存超过 %1 MiB，已被终止）常见原因是数组开得太大，"
                             "或循环里不停地 malloc")
                  .arg(result.memoryLimitBytes >> 20);
    case End::OutputLimit:
        return lines + crLf + QStringLiteral("（程序已被终止：输出太多，常见原因是死循环里的 printf）");
    case End::TerminalClosed:
    case End::NotStarted:
        return lines + crLf + QStringLiteral("（%1，程序已被终止）").arg(result.error);
    case End::Exited:
    case End::Signalled:
        break;
    }
    const QString line = programLine(result);
    return line.isEmpty() ? lines : lines + crLf + line;
}

} // namespace RunEnd
