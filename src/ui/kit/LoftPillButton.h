#pragma once

#include <QAbstractButton>

// A capsule button: title (13 semibold, never truncated) with an optional symbol before it,
// padded 16 by 11, on interactive glass. Prominent buttons are filled with the primary text
// colour and draw their label in the inverse colour. A full-width button stretches across its
// row with the label centred; otherwise it is as wide as its label plus 32.
class LoftPillButton : public QAbstractButton {
    Q_OBJECT
public:
    LoftPillButton(const QString& title, const QString& symbol, bool prominent, bool fullWidth, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    // Changes the label (a button that reads "Copied!" for a moment, or "Formatting..." without
    // its symbol while it works).
    void setLabel(const QString& title, const QString& symbol);
    bool isProminent() const { return m_prominent; }
    void setProminent(bool prominent);
    // A title too wide for the button then breaks into centred lines, and the button grows in
    // height, instead of holding its row wider than the room there is. Off by default.
    void setWrapsTitle(bool wraps);
    bool wrapsTitle() const { return m_wraps; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wraps; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The room the title has in a button `width` wide.
    int titleWidth(int width) const;

    QString m_symbol;
    bool m_prominent;
    bool m_wraps = false;
    bool m_hovered = false;
};
