#pragma once

#include <QToolButton>

// The label of the history page's date-range menu: an optional symbol and a title, filled and
// outlined while a filter other than "All Time" is active.
class FilterChip : public QToolButton {
    Q_OBJECT

public:
    explicit FilterChip(QWidget* parent = nullptr);

    void setChip(const QString& title, bool isActive, const QString& icon);
    QString title() const { return m_title; }
    bool isActive() const { return m_isActive; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    bool m_isActive = false;
    QString m_icon;
};
