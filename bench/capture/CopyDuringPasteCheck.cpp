// Another program copies N milliseconds after a dictation is written to the clipboard, while the
// user's earlier clipboard belongs to a third program and the paste target is in front. Afterwards
// the other program's copy must be on the clipboard every time, and the user must have been told
// every time the dictation was not pasted; without a copy the dictation is pasted and the earlier
// clipboard comes back. Counts every outcome per delay. Inside the test session:
//   bash scripts/test-session.sh build/ci/bench/capture/qv_copy_during_paste_check [runs per delay]
#include "DeliveryRig.h"
#include "PasteTargetProcess.h"

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {


// A program of its own on the X server (a connection and a thread of its own): it takes the
// clipboard at the moment it is given, with the server's current time as a copy command does, and
// serves its text until another program takes the clipboard or it is stopped.
class OtherProgram {
public:
    explicit OtherProgram(QByteArray text)
        : m_text(std::move(text))
        , m_thread([this] { run(); })
    {
    }
    ~OtherProgram()
    {
        m_stop = true;
        m_thread.join();
    }
    // Copies at monotonic time `at` (nanoseconds).
    void copyAt(qint64 at)
    {
        m_copiedAt = 0;
        m_copyAt = at;
    }
    // When it copied (monotonic nanoseconds), 0 until then.
    qint64 copiedAt() const { return m_copiedAt; }

private:
    void run()
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        const Atom targets = XInternAtom(display, "TARGETS", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        const Atom plain = XInternAtom(display, "text/plain;charset=utf-8", False);
        XFlush(display);
        while (!m_stop) {
            const qint64 at = m_copyAt;
            if (at && monotonicNanoseconds() >= at) {
                XSetSelectionOwner(display, clipboard, window, CurrentTime);
                XFlush(display);
                m_copiedAt = monotonicNanoseconds();
                m_copyAt = 0;
            }
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != SelectionRequest)
                    continue;
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                reply.xselection.property = request.property;
                if (request.target == targets) {
                    const Atom offered[] = {targets, utf8, plain, XA_STRING};
                    XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(offered), 4);
                } else if (request.target == utf8 || request.target == plain || request.target == XA_STRING) {
                    XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(m_text.constData()), int(m_text.size()));
                } else {
                    reply.xselection.property = None;
                }
                XSendEvent(display, request.requestor, False, NoEventMask, &reply);
                XFlush(display);
            }
            pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
            poll(&descriptor, 1, 1);
        }
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    QByteArray m_text;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_copyAt{0};
    std::atomic<qint64> m_copiedAt{0};
    std::thread m_thread;
};

struct Tally {
    int runs = 0;
    int otherCopyKept = 0;
    int told = 0;
    int pasted = 0;
    int earlierBack = 0;
    // Runs that broke a promise: the other copy lost, or the dictation not pasted and nobody told.
    int faults = 0;
    std::vector<double> copiedAfterMs;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runsPerDelay = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;

    DeliveryRig rig;
    QtPasteboard& pasteboard = rig.pasteboard;
    ClipboardService& service = rig.service;
    int told = 0;
    QObject::connect(&service, &ClipboardService::copiedOverDictation, [&told] { ++told; });

    PasteTargetProcess target;
    if (!target.start()) {
        std::fprintf(stderr, "the paste target did not start: %s\n", qPrintable(target.errors()));
        return 1;
    }
    const QString earlier = QStringLiteral("earlier text A");
    const QString theirs = QStringLiteral("copied text B");
    OtherProgram earlierOwner(earlier.toUtf8());
    OtherProgram copier(theirs.toUtf8());

    const std::optional<int> delays[] = {std::nullopt, 0, 5, 10, 20};
    int run = 0;
    int faults = 0;
    for (const std::optional<int>& delay : delays) {
        Tally tally;
        for (int i = 0; i < runsPerDelay; ++i, ++run) {
            if (!target.command(QStringLiteral("clear"), QStringLiteral("cleared")))
                return 1;
            earlierOwner.copyAt(monotonicNanoseconds());
            if (!waitFor([&] { return pasteboard.text() == earlier; }, 10000)) {
                std::fprintf(stderr, "the earlier clipboard did not arrive\n");
                return 1;
            }
            service.preserveGlobalClipboard();
            told = 0;
            qint64 written = 0;
            pasteboard.afterQtClaim = [&](int mode) {
                if (mode != QClipboard::Clipboard || written)
                    return;
                written = monotonicNanoseconds();
                if (delay)
                    copier.copyAt(written + qint64(*delay) * 1000000);
            };
            const QString text = QStringLiteral("dictation number %1").arg(run);
            // A late completion of this run must not touch the next one.
            const auto decided = std::make_shared<bool>(false);
            if (service.copyToClipboard(text)) {
                const qint64 changeCount = pasteboard.changeCount();
                service.scheduleAfter(ClipboardService::pasteDelayAfterCopy, [&service, changeCount, decided] {
                    service.performScheduledPaste(
                        changeCount, [] { return true; }, [&service] { service.restoreGlobalClipboard(ClipboardService::restoreDelay); },
                        [decided](bool) { *decided = true; });
                });
            }
            pasteboard.afterQtClaim = {};
            // The delivery ends told, or decided and restored; the other copy has come by then or
            // comes within its delay.
            const bool ended = waitFor(
                [&] {
                    return (told > 0 || *decided) && !ClipboardService::sharedState().globalRestoreScheduled
                        && (!delay || copier.copiedAt() != 0);
                },
                10000);
            if (!ended) {
                std::fprintf(stderr, "run %d did not end\n", run);
                return 1;
            }
            const bool wasPasted = target.waitForFieldText(text + QLatin1Char(' '), 1000).has_value();
            const std::optional<QString> clipboard = pasteboard.text();
            ++tally.runs;
            tally.told += told > 0;
            tally.pasted += wasPasted;
            tally.earlierBack += clipboard == earlier;
            if (delay) {
                tally.otherCopyKept += clipboard == theirs;
                tally.copiedAfterMs.push_back(double(copier.copiedAt() - written) / 1e6);
            }
            const bool fault = (delay && clipboard != theirs) || (!wasPasted && told == 0) || (!delay && clipboard != earlier)
                || told > 1;
            tally.faults += fault;
            if (fault) {
                std::fprintf(stderr, "run %d (%s): clipboard \"%s\", pasted %d, told %d\n", run,
                             delay ? qPrintable(QString::number(*delay) + QStringLiteral(" ms")) : "no copy",
                             qPrintable(clipboard.value_or(QStringLiteral("<none>"))), int(wasPasted), told);
            }
        }
        std::sort(tally.copiedAfterMs.begin(), tally.copiedAfterMs.end());
        const QString copied = tally.copiedAfterMs.empty()
            ? QStringLiteral("-")
            : QStringLiteral("%1-%2 ms").arg(tally.copiedAfterMs.front(), 0, 'f', 1).arg(tally.copiedAfterMs.back(), 0, 'f', 1);
        std::printf("%-8s runs %d: other copy kept %d, told %d, pasted %d, earlier clipboard back %d, faults %d (copied %s after "
                    "the write)\n",
                    delay ? qPrintable(QString::number(*delay) + QStringLiteral(" ms")) : "no copy", tally.runs, tally.otherCopyKept,
                    tally.told, tally.pasted, tally.earlierBack, tally.faults, qPrintable(copied));
        faults += tally.faults;
    }
    return faults == 0 ? 0 : 1;
}
