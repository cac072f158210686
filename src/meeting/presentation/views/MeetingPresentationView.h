#pragma once

#include "meeting/presentation/MeetingPresentationSlide.h"
#include "meeting/presentation/MeetingPresentationTheme.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class MeetingPresentationThemeStore;
class MeetingSessionController;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One full-window slide in a presentation design: the header band (logo, company, title), the
// current point (its title, question and context) and the footer band (counter, dots, Previous and
// Next). It draws from its inputs alone.
class MeetingPresentationCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MeetingPresentationCanvas(QWidget* parent = nullptr);

    void setContent(const MeetingPresentationTheme& theme, const MeetingPresentationSlide& slide);
    std::function<void()> onPrevious;
    std::function<void()> onNext;

    const MeetingPresentationSlide& slide() const { return m_slide; }
    // The question's point size for the canvas width now (0.8 × below 800 wide).
    double questionPointSize() const;
    QLabel* questionLabel() const { return m_question; }
    QAbstractButton* nextButton() const { return m_next; }
    QAbstractButton* previousButton() const { return m_previous; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The indexes of the drawn dots.
    MeetingPresentationSlide::DotRange dots() const { return m_dots; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QFont themeFont(double size, QFont::Weight weight) const;

    MeetingPresentationTheme m_theme;
    MeetingPresentationSlide m_slide;
    std::optional<int> m_builtIndex;
    QPixmap m_background;
    MeetingPresentationSlide::DotRange m_dots;
    QVBoxLayout* m_stack;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_question = nullptr;
    QAbstractButton* m_previous = nullptr;
    QAbstractButton* m_next = nullptr;
    bool m_narrow = false;
};

// The presentation window's content: the canvas for the meeting and the current design, rebuilt
// on every change of either. Previous and Next move the meeting's current point.
class MeetingPresentationView : public QWidget {
    Q_OBJECT
public:
    MeetingPresentationView(MeetingSessionController& controller, MeetingPresentationThemeStore& themes, QWidget* parent = nullptr);
    MeetingPresentationCanvas* canvas() const { return m_canvas; }

private:
    void refresh();

    MeetingSessionController& m_controller;
    MeetingPresentationThemeStore& m_themes;
    MeetingPresentationCanvas* m_canvas;
    std::optional<MeetingPresentationTheme> m_shownTheme;
};
