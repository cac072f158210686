/*
 * Drives the paste target as a child process and reads its replies. start launches it and waits
 * for its "ready" line, command writes one line to its stdin, and waitForFieldText picks out
 * "text" reports. readLines, connected in the constructor, splits stdout into whole lines queued
 * in m_lines. takeLine removes the first queued line with a given prefix, running the event loop
 * in 5 ms slices until one appears, the deadline passes or the process stops. Lines no caller
 * takes stay queued for later prefixes.
 */
#include "PasteTargetProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#ifndef QV_PASTE_TARGET_PATH
#error "QV_PASTE_TARGET_PATH names the paste target program"
#endif

PasteTargetProcess::PasteTargetProcess()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

PasteTargetProcess::~PasteTargetProcess()
{
    // Closing stdin makes the target's read return 0 and quit on its own; it is killed only if it
    // has not finished within 3 s.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool PasteTargetProcess::start(int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The target never runs under a sanitizer's leak check of its own, whatever the caller does.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // A platform chosen for the test process does not carry over to the target, which picks its
    // own.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(QV_PASTE_TARGET_PATH), {});
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    // waitForStarted and the ready wait each get the full timeoutMs, so start can take up to twice
    // that.
    return takeLine(QStringLiteral("ready"), timeoutMs).has_value();
}

std::optional<QString> PasteTargetProcess::command(const QString& line, const QString& replyPrefix, int timeoutMs)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    return takeLine(replyPrefix, timeoutMs);
}

std::optional<PasteTargetProcess::FieldText> PasteTargetProcess::waitForFieldText(const QString& expected, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Each round passes only the time left, so all rounds together stay within timeoutMs.
        const std::optional<QString> line = takeLine(QStringLiteral("text "), int(deadline.remainingTime()));
        if (!line)
            return std::nullopt;
        // For "text 123 hello world" the space after the timestamp is at 8, giving 123 and "hello
        // world"; reports with other text are consumed and dropped.
        const qsizetype space = line->indexOf(QLatin1Char(' '), 5);
        FieldText report{line->mid(5, space - 5).toLongLong(), line->mid(space + 1)};
        if (report.text == expected)
            return report;
    }
}

QString PasteTargetProcess::errors() const
{
    // Reading drains the process's error buffer, so a second call returns only newer output.
    return QString::fromUtf8(const_cast<QProcess&>(m_process).readAllStandardError());
}

std::optional<QString> PasteTargetProcess::takeLine(const QString& prefix, int timeoutMs)
{
    // A negative timeout is treated as 0, so queued lines are still scanned once.
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    while (true) {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].startsWith(prefix))
                return m_lines.takeAt(i);
        }
        // Lines queued before the process exited are still returned, since the queue is scanned
        // before this check.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void PasteTargetProcess::readLines()
{
    // A partial last line stays in m_buffer until its newline arrives.
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
    }
}
