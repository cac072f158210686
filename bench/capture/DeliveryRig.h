#pragma once

// What the clipboard delivery programs here share: the delivery as the application builds it, on
// the real clipboard and keys, and a monotonic clock.
#include "capture/ClipboardService.h"
#include "platform/UserDefaults.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/XTestKeystrokeSender.h"
#include "settings/SettingsManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <ctime>
#include <functional>

inline qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Runs the event loop until `condition` holds; false after `timeoutMs`.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct DeliveryRig {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    SettingsManager settings{defaults};
    QtPasteboard pasteboard;
    XTestKeystrokeSender keystrokes;
    X11FrontmostApplication frontmost;
    ClipboardService service{settings, defaults, pasteboard, keystrokes, frontmost};
};
