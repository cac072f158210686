#pragma once

#include "ui/DynamicColor.h"

#include <QAbstractButton>

class AILoadingSpinner;

// The wide action buttons of the provider pages ("Save & Verify", "Delete Key", "Open Providers
// Settings"): a label centred on a filled shape spanning the row, with an optional border and an
// optional small spinner before the label. The colours follow the appearance; a disabled button
// takes its disabled colours.
class ProviderActionButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        DynamicColor fill;
        DynamicColor text;
        std::optional<DynamicColor> border;
        DynamicColor disabledFill;
        DynamicColor disabledText;
        // Corner radius; negative for a capsule.
        qreal radius = 8;
        int verticalPadding = 10;
        QFont font;
    };

    ProviderActionButton(const QString& text, Look look, QWidget* parent = nullptr);

    // Shows the spinner before the label.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();

    Look m_look;
    bool m_busy = false;
    AILoadingSpinner* m_spinner;
};
