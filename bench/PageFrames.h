// How long a page holds up the main thread, for the page benchmarks: the longest stretch between
// two free turns of the event loop, in wall-clock and in CPU time, phase by phase.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace benchframes {

// CPU time of the calling thread, in milliseconds.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A zero-interval timer fires whenever the loop is free, so the gap between two of its ticks is
// the length of the work in between: a frame, at most, while the page is used.
class Frames {
public:
    Frames()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            if (m_last >= 0) {
                ++m_count;
                m_slowest = std::max(m_slowest, static_cast<double>(now - m_last) / 1e6);
                m_slowestCpu = std::max(m_slowestCpu, cpu - m_lastCpu);
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_timer.start();
    }

    // Starts a phase: the work from now to the next free turn of the loop is its first frame.
    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuMs();
        m_count = 0;
        m_slowest = 0;
        m_slowestCpu = 0;
    }

    // Prints the phase's frames; answers its slowest in wall-clock time.
    double report(const QString& phase) const
    {
        std::printf("%-16s frames %7llu   slowest %7.2f ms   slowest in CPU time %7.2f ms\n", qPrintable(phase),
                    static_cast<unsigned long long>(m_count), m_slowest, m_slowestCpu);
        std::fflush(stdout);
        return m_slowest;
    }
    double slowest() const { return m_slowest; }
    double slowestCpu() const { return m_slowestCpu; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    double m_lastCpu = 0;
    quint64 m_count = 0;
    double m_slowest = 0;
    double m_slowestCpu = 0;
};

// Runs the event loop until `done` answers true or `timeoutMs` milliseconds pass; answers `done`.
template<typename Done>
bool runUntil(Done done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets the event loop run for `ms` milliseconds.
inline void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Sample text `i`: `least` words plus up to `spread - 1` more, from a small vocabulary.
inline QString sampleText(int i, int least, int spread)
{
    static const char* const words[] = {"meeting", "deploy", "the", "report", "tomorrow", "numbers", "budget", "customer",
                                        "review", "draft", "send", "call", "notes", "design", "release", "idea"};
    QString result;
    const int count = least + (i * 37) % spread;
    for (int w = 0; w < count; ++w)
        result += QLatin1String(words[(i * 7 + w * 3) % 16]) + QLatin1Char(' ');
    return result.trimmed();
}

} // namespace benchframes
