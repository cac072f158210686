// From the press of the hold-to-record shortcut to the first captured audio in the recording's
// file, while an application on the accessibility bus does not answer: the dictation coordinator
// over the pre-warmed microphone recorder of the desktop session and the AT-SPI reader of the
// selection, with the paste target program registered on the bus and then stopped. Ten presses,
// each cancelled once its recording runs; prints each figure and the median, and whether the
// recording began before the look-up of the selection answered. The aim: under 100 ms.
//
//   bash scripts/test-session.sh build/release/bench/capture/qv_press_to_first_sample
#include "StalledPeerDictation.h"

#include "names/NotificationNames.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    constexpr int presses = 10;

    stalledpeer::StalledPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "the paste target did not register on the accessibility bus (run inside the test session)\n");
        return 1;
    }
    QTemporaryDir folder;
    stalledpeer::Dictation d(folder.path());
    if (!d.modelReady || !realcapture::waitFor([&] { return d.microphone->isPreWarmingComplete(); }, 8000)) {
        std::fprintf(stderr, "no speech model double, or the recorder did not pre-warm\n");
        return 1;
    }

    std::vector<double> figures;
    int beforeTheLookUp = 0;
    for (int i = 0; i < presses; ++i) {
        d.recordingStartedNs = 0;
        const qint64 pressedNs = stalledpeer::monotonicNs();
        d.grabber.press(d.holdToRecord());
        if (!realcapture::waitFor([&] { return d.firstSampleRecorded(); }, 10000)) {
            std::fprintf(stderr, "press %d: no audio recorded\n", i + 1);
            return 1;
        }
        const double ms = double(stalledpeer::monotonicNs() - pressedNs) / 1e6;
        figures.push_back(ms);
        d.grabber.release(d.holdToRecord());
        realcapture::waitFor([&] { return d.accessibility.answeredNs->load() != 0; }, 60000);
        const bool first = !d.lookUpAnsweredAtStart;
        beforeTheLookUp += first ? 1 : 0;
        std::printf("press %2d: first audio in the file after %6.1f ms; recording began %s the look-up answered\n", i + 1, ms,
                    first ? "before" : "after");
        d.stores.env.notifications.post(QLatin1String(NotificationNames::toggleRecordingRequest), {},
                                        {{QLatin1String(NotificationUserInfoKeys::userCancelled), true}});
        realcapture::waitFor([&] { return d.coordinator->appState() == AppState::idle() && !d.microphone->isRecording(); }, 10000);
        realcapture::waitFor([] { return false; }, 500);
    }
    std::sort(figures.begin(), figures.end());
    const double median = (figures[presses / 2 - 1] + figures[presses / 2]) / 2.0;
    std::printf("median of %d presses: first audio in the file %.1f ms after the press; recording before the look-up answered in %d of "
                "%d\n",
                presses, median, beforeTheLookUp, presses);
    return 0;
}
