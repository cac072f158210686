#pragma once

#include <QList>

#include <functional>

// Stands in for the delivery's scheduleAfter: blocks wait until the test moves time on.
class ManualDelays {
public:
    std::function<void(double, std::function<void()>)> scheduler()
    {
        return [this](double seconds, std::function<void()> block) {
            m_pending.append({m_now + seconds, m_sequence++, std::move(block)});
        };
    }

    double now() const { return m_now; }
    qsizetype pendingCount() const { return m_pending.size(); }

    // Runs every block due by now + seconds, earliest first (blocks scheduled meanwhile included).
    void advance(double seconds)
    {
        const double target = m_now + seconds;
        while (true) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < m_pending.size(); ++i) {
                const Pending& p = m_pending[i];
                if (p.due <= target + 1e-9
                    && (next < 0 || p.due < m_pending[next].due
                        || (p.due == m_pending[next].due && p.sequence < m_pending[next].sequence)))
                    next = i;
            }
            if (next < 0)
                break;
            Pending due = m_pending.takeAt(next);
            m_now = std::max(m_now, due.due);
            due.block();
        }
        m_now = target;
    }

private:
    struct Pending {
        double due;
        int sequence;
        std::function<void()> block;
    };
    QList<Pending> m_pending;
    double m_now = 0;
    int m_sequence = 0;
};
