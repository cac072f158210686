#pragma once

#include <QWidget>

class ContentView;

// The root of the main window once onboarding is done: the shell stretched to the whole window.
// The window asks for at least 820 x 560 and ideally 1088 x 699.
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(ContentView* content, QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }

private:
    ContentView* m_content;
};
