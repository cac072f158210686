/*
 * One numbered instruction: a 28-pixel circle painted with the number, then the wrapped text, both
 * in near-white for the dark sheet. The accessible name joins the number and the text, because the
 * number exists only as painted pixels.
 */
#include "onboarding/views/InstructionStep.h"

#include "ui/AppTheme.h"
#include "ui/kit/KitLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The sheet's own near-white, the same in both appearances.
const QColor kNearWhite(245, 245, 245);

// The step's number in a small filled circle.
class NumberCircle : public QWidget {
public:
    NumberCircle(int number, QWidget* parent)
        : QWidget(parent)
        , m_number(number)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withOpacity(kNearWhite, 0.14));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(kNearWhite);
        painter.setFont(AppTheme::font(14, QFont::DemiBold));
        // The number is centred in the fixed 28-pixel circle.
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

} // namespace

InstructionStep::InstructionStep(int number, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
    , m_text(text)
{
    // Example: step 2 gets the name "2. " followed by its text, so screen readers hear the number
    // too.
    setAccessibleName(QString::number(number) + QStringLiteral(". ") + text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The circle keeps its size and stays centred vertically, while the text takes all the
    // remaining width with stretch 1.
    row->addWidget(new NumberCircle(number, this), 0, Qt::AlignVCenter);
    auto* label = new KitLabel(text, AppTheme::font(13), DynamicColor::fixed(kNearWhite), this);
    label->setWordWrap(true);
    row->addWidget(label, 1);
}

#include "moc_InstructionStep.cpp"
