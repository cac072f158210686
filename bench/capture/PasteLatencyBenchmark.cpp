// Time from "text ready" to the text standing in the text field of another application: the
// clipboard delivery as the dictation coordinator drives it (copy, paste at once, restore after
// the target's read), twenty times into the paste target program. Run inside the test session:
//   bash scripts/test-session.sh build/release/bench/capture/qv_paste_benchmark
#include "DeliveryRig.h"
#include "PasteTargetProcess.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

// Times clipboard delivery of a dictation into the paste target program, twenty times. Each run
// clears the target's field, preserves the clipboard, copies the text and schedules the paste
// after pasteDelayAfterCopy. The paste's restore callback restores the earlier clipboard, and its
// decision callback stamps the time. A run ends once the text is in the field, the decision has
// come and no global restore is still scheduled. Medians of both timings are printed at the end.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    constexpr int pastes = 20;

    DeliveryRig rig;
    QtPasteboard& pasteboard = rig.pasteboard;
    ClipboardService& service = rig.service;

    PasteTargetProcess target;
    if (!target.start()) {
        std::fprintf(stderr, "the paste target did not start: %s\n", qPrintable(target.errors()));
        return 1;
    }
    // The target takes the clipboard first, so there is an earlier clipboard from another program
    // to preserve and restore.
    if (!target.command(QStringLiteral("set-clipboard"), QStringLiteral("clipboard-set")))
        return 1;

    std::vector<double> latenciesMs;
    std::vector<double> restoresMs;
    for (int i = 0; i < pastes; ++i) {
        if (!target.command(QStringLiteral("clear"), QStringLiteral("cleared")))
            return 1;
        const QString text = QStringLiteral("dictation number %1").arg(i);
        service.preserveGlobalClipboard();

        // Stamped before the copy, so both figures include the clipboard write.
        const qint64 ready = monotonicNanoseconds();
        if (!service.copyToClipboard(text))
            return 1;
        bool finished = false;
        qint64 decided = 0;
        const qint64 changeCount = pasteboard.changeCount();
        // Captures locals by reference; the wait below for `finished` keeps this iteration alive
        // until the decision callback has run.
        service.scheduleAfter(ClipboardService::pasteDelayAfterCopy, [&] {
            service.performScheduledPaste(
                changeCount, [] { return true; },
                [&] { service.restoreGlobalClipboard(ClipboardService::restoreDelay); },
                [&](bool) {
                    decided = monotonicNanoseconds();
                    finished = true;
                });
        });
        const std::optional<PasteTargetProcess::FieldText> pasted = target.waitForFieldText(text + QLatin1Char(' '));
        if (!pasted) {
            std::fprintf(stderr, "paste %d did not arrive\n", i);
            return 1;
        }
        // Waiting until the restore is no longer scheduled keeps the next run's preserve from
        // seeing this run's dictation.
        if (!waitFor([&] { return finished && !ClipboardService::sharedState().globalRestoreScheduled; }, 3000))
            return 1;
        latenciesMs.push_back(double(pasted->monotonicNs - ready) / 1e6);
        restoresMs.push_back(double(decided - ready) / 1e6);
    }

    const auto report = [](const char* what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        // With 20 sorted values this averages indices 9 and 10.
        const double median = (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
        std::printf("%s: median %.2f ms, min %.2f ms, max %.2f ms (%zu runs)\n", what, median, values.front(),
                    values.back(), values.size());
    };
    report("text ready -> in the target's field", latenciesMs);
    report("text ready -> restore decision", restoresMs);
    return 0;
}
