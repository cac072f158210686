#pragma once

#include "ui/DynamicColor.h"

#include "ui/Appearance.h"

#include <QColor>
#include <QString>
#include <QWidget>

class KitLabel;
class QHBoxLayout;

// The card both welcome-screen rows are drawn on: an icon tile, the title over a description
// 180 wide, a flexible space and a trailing element, on a rounded card whose fill, border, tile
// and description colours the row chooses from its state.
class EnhancedRowCard : public QWidget {
    Q_OBJECT

public:
    // The colours of one state of a row, for one appearance.
    struct Look {
        QColor fillStart;
        QColor fillEnd;
        QColor border;
        QColor tileStart;
        QColor tileEnd;
        QColor tileBorder;
        QColor tileShadow;
        QColor symbol;
        QColor description;
    };

    // The desktop's plain signal colours the rows use for decided states.
    static QColor green();
    static QColor red();
    static QColor orange();
    // A status symbol in `status`: as it is, at `opacity`, on the dark cards; darker on the light
    // cards, whose pale tint of the same colour would leave it at under 3:1.
    static DynamicColor statusSymbol(const QColor& status, qreal opacity);

    EnhancedRowCard(const QString& icon, const QString& title, const QString& description, int descriptionLines, QWidget* parent = nullptr);

    void setDescription(const QString& description);
    QString description() const;
    QString title() const;

protected:
    // The trailing element goes here.
    QHBoxLayout* trailing() const { return m_trailing; }
    // Repaints and recolours the description after the row's state changed.
    void refreshLook();
    virtual Look look(Appearance appearance) const = 0;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_icon;
    KitLabel* m_title;
    KitLabel* m_description;
    QHBoxLayout* m_trailing;
};
