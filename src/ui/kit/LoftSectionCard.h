#pragma once

#include "ui/kit/LoftGlassCard.h"

#include <optional>

class KitLabel;
class QVBoxLayout;

// A glass card with an optional heading (title at 18 semibold, subtitle at 13 that wraps) over
// its content, 16 pixels apart. Without title and subtitle it shows only the content. Add the
// content to bodyLayout().
class LoftSectionCard : public LoftGlassCard {
    Q_OBJECT
public:
    LoftSectionCard(const std::optional<QString>& title, const std::optional<QString>& subtitle, qreal radius, int padding,
                    QWidget* parent = nullptr);

    QVBoxLayout* bodyLayout() const { return m_body; }
    KitLabel* titleLabel() const { return m_title; }
    KitLabel* subtitleLabel() const { return m_subtitle; }

private:
    KitLabel* m_title = nullptr;
    KitLabel* m_subtitle = nullptr;
    QVBoxLayout* m_body;
};
