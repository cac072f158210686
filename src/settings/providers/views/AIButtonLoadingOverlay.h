#pragma once

#include <QColor>
#include <QWidget>

class AILoadingSpinner;
class QLabel;

// A spinner beside a short label, for placing inside a button while its request runs. While it is
// not loading it shows nothing and takes no space.
class AIButtonLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    AIButtonLoadingOverlay(bool isLoading, const QString& text, qreal size, const QColor& foregroundColor, QWidget* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    void setLoading(bool loading);

    AILoadingSpinner* spinner() const { return m_spinner; }
    QLabel* label() const { return m_label; }

private:
    bool m_isLoading;
    AILoadingSpinner* m_spinner;
    QLabel* m_label;
};
