#pragma once

#include <QWidget>

// What lies behind the settings content: nothing (the main window's own backdrop shows through),
// or, while transparency is reduced, the opaque window base colour of the appearance. Put the
// content in it as in any container widget.
class QuillvoiceSettingsBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit QuillvoiceSettingsBackdrop(QWidget* parent = nullptr);

    // The desktop's "reduce transparency" preference; Linux desktops have none, so it starts off.
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool reduce);

    // The colour painted over the whole area: transparent unless transparency is reduced.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_reduceTransparency = false;
};
