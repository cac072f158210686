#include "ui/kit/AlertWindows.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <array>
#include <coroutine>
#include <utility>

namespace {

// Resumes the coroutine that awaits it once the box has finished, or has been destroyed without
// finishing, with the index of the button chosen. Both signals reach it directly, so the wait ends
// even when the event loop never runs again, as at quit. The coroutine may copy it before it
// suspends; the copy it suspends on is the one connected.
class AlertEnd {
public:
    explicit AlertEnd(QMessageBox* box)
        : m_box(box)
    {
    }
    bool await_ready() const noexcept { return m_box.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        QMessageBox* box = m_box.data();
        m_connections = {
            QObject::connect(box, &QMessageBox::buttonClicked, [this, box](QAbstractButton* button) {
                m_answer = static_cast<int>(box->buttons().indexOf(button));
            }),
            QObject::connect(box, &QDialog::finished, [this, waiting] { end(waiting); }),
            QObject::connect(box, &QObject::destroyed, [this, waiting] { end(waiting); }),
        };
    }

    int await_resume() const noexcept { return m_answer; }

private:
    void end(std::coroutine_handle<> waiting)
    {
        // This object lives in the frame that resumes: nothing of it is touched afterwards.
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
        waiting.resume();
    }

    QPointer<QMessageBox> m_box;
    std::array<QMetaObject::Connection, 3> m_connections;
    int m_answer = -1;
};

} // namespace

AlertWindows::~AlertWindows()
{
    const QList<QPointer<QMessageBox>> open = std::exchange(m_open, {});
    for (const QPointer<QMessageBox>& box : open)
        delete box.data();
}

QCoro::Task<int> AlertWindows::open(QMessageBox* box, Activation activation)
{
    m_open.removeIf([](const QPointer<QMessageBox>& shown) { return shown.isNull(); });
    m_open.append(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    if (activation == Activation::bringToFront) {
        box->raise();
        box->activateWindow();
    }
    co_return co_await AlertEnd(box);
}
