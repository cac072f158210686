#pragma once

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QMessageBox;

// The alert windows one presenter has open, and the wait for each one's answer. An alert is
// deleted once it is closed; those still open when the presenter ends are deleted with it. The
// wait ends on every way an alert goes, straight from the box's own signals: a wait queued behind
// the box (QCoro's signal awaiting queues) never ends when the box is deleted first, and the
// frames of the coroutines waiting on it would never be freed.
class AlertWindows final {
public:
    enum class Activation { leave, bringToFront };

    AlertWindows() = default;
    AlertWindows(const AlertWindows&) = delete;
    AlertWindows& operator=(const AlertWindows&) = delete;
    // Deletes the alerts still open; their waits end without a button.
    ~AlertWindows();

    // Opens `box` as QDialog::open() does, modal while the event loop runs on (bringing it to
    // the front when asked), and answers, once it is closed, the index in box->buttons() of the
    // button chosen (Escape chooses the box's escape button); -1 when it ends without one: by its
    // window's close button, or deleted with the presenter or with its parent.
    QCoro::Task<int> open(QMessageBox* box, Activation activation = Activation::leave);

private:
    QList<QPointer<QMessageBox>> m_open;
};
