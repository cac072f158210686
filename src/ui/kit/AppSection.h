#pragma once

#include <QWidget>

class KitLabel;
class QVBoxLayout;

// A titled section: the title in the headline look with optional header content beside it, then
// the content 8 pixels below. Give the content (and the header content) to the constructor or
// add more to contentLayout().
class AppSection : public QWidget {
    Q_OBJECT
public:
    AppSection(const QString& title, QWidget* content, QWidget* headerContent = nullptr, QWidget* parent = nullptr);

    KitLabel* titleLabel() const { return m_title; }
    QVBoxLayout* contentLayout() const { return m_content; }

private:
    KitLabel* m_title;
    QVBoxLayout* m_content;
};
