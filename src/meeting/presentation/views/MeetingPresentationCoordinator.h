#pragma once

#include <QObject>
#include <QPointer>

class MeetingPresentationThemeStore;
class MeetingSessionController;
class QWidget;

// The one shareable presentation window of an open meeting: made on the first request, brought
// to the front on later ones, released when it closes. Top-level, named
// QuillvoiceMeetingPresentation, 1040 × 700 at first and never under 620 × 460.
class MeetingPresentationCoordinator : public QObject {
    Q_OBJECT
public:
    explicit MeetingPresentationCoordinator(MeetingPresentationThemeStore& themes, QObject* parent = nullptr);
    ~MeetingPresentationCoordinator() override;

    bool isOpen() const { return m_isOpen; }
    // The design store the window draws with (the one of the application).
    MeetingPresentationThemeStore& themes() const { return m_themes; }
    QWidget* window() const { return m_window; }

    // Shows the window for that meeting; an open window only comes to the front and keeps the
    // meeting it was made with, its size and place.
    void open(MeetingSessionController& controller);
    // Closes and forgets the window.
    void close();

signals:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose();

    MeetingPresentationThemeStore& m_themes;
    QWidget* m_window = nullptr;
    bool m_isOpen = false;
};
