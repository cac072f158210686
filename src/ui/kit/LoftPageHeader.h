#pragma once

#include <QWidget>

class KitLabel;

// The heading of a page: the title at 30 bold over the subtitle at 14 in the secondary colour.
class LoftPageHeader : public QWidget {
    Q_OBJECT
public:
    LoftPageHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    KitLabel* titleLabel() const { return m_title; }
    KitLabel* subtitleLabel() const { return m_subtitle; }

private:
    KitLabel* m_title;
    KitLabel* m_subtitle;
};
