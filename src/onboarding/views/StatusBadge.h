#pragma once

#include "ui/DynamicColor.h"

#include <QString>
#include <QWidget>

class QVariantAnimation;

// The badge at the end of a welcome-screen card: the word "Pending" on a capsule, a small
// spinning progress ring, or a status symbol (24 pixels) in its colour.
class StatusBadge : public QWidget {
    Q_OBJECT

public:
    enum class Kind { pending, progress, symbol };

    explicit StatusBadge(QWidget* parent = nullptr);

    void showPending();
    void showProgress(const DynamicColor& tint);
    void showSymbol(const QString& symbol, const DynamicColor& color);

    Kind kind() const { return m_kind; }
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override { return QSize(80, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setKind(Kind kind);

    Kind m_kind = Kind::pending;
    QString m_symbol;
    DynamicColor m_symbolColor;
    DynamicColor m_tint;
    QVariantAnimation* m_spin;
    qreal m_angle = 0;
};
