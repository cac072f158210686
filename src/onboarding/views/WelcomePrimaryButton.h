#pragma once

#include "onboarding/views/EnhancedPrimaryButtonStyle.h"

#include <QAbstractButton>

class QVariantAnimation;

// The welcome screen's main button: its title in white semibold at 18 pixels after an optional
// symbol, or after a small white spinner while a request runs, in the enhanced primary look.
class WelcomePrimaryButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit WelcomePrimaryButton(QWidget* parent = nullptr);

    void setContent(const QString& title, const QString& symbol, bool loading);
    QString symbol() const { return m_symbol; }
    bool isLoading() const { return m_style.isLoading; }

    QSize sizeHint() const override { return QSize(420, 72); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    EnhancedPrimaryButtonStyle m_style;
    QVariantAnimation* m_spin;
    qreal m_angle = 0;
};
