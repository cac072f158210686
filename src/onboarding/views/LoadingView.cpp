/*
 * Builds the screen shown between onboarding and work: a centred logo above a hidden tutorial
 * column of key caps, two instruction lines and a Continue row. On the first show the logo fades
 * from 0.3 to full opacity and, when animation is on, pulses in size. Unless the seen flag in the
 * user defaults is already set, the three tutorial parts are made transparent, and the scheduler
 * then shows the column and fades each part in at the class's delays. Continue writes the flag
 * only when the box is ticked, then runs the completion. Palette changes redraw the logo and
 * restyle the button for the current appearance.
 */
#include "onboarding/views/LoadingView.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "ui/AppTheme.h"
#include "ui/HexColor.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// hasSeenTutorial reads this key and continueToApplication writes it, so the flag that is written
// is the same one that is checked.
const QString kSeenKey = QString::fromLatin1(UserDefaultsKeys::hasSeenOnboardingTutorial);

// One key cap of the recording shortcut.
class KeyCap : public QWidget {
public:
    // Each cap is sized to its own text. The width is the text's advance in the 28-point bold
    // rounded font plus 32, and the height is the font's height plus 24. Because the size is
    // fixed, the stretches around the caps row centre the caps without growing them.
    KeyCap(QString text, QWidget* parent)
        : QWidget(parent)
        , m_text(std::move(text))
    {
        setAccessibleName(m_text);
        const QFont font = AppTheme::roundedFont(28, QFont::Bold);
        setFixedSize(QFontMetrics(font).horizontalAdvance(m_text) + 32, QFontMetrics(font).height() + 24);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        const bool dark = appearance == Appearance::dark;
        // The area is inset by one pixel so the 2-wide stroke, centred on the path, stays inside
        // the widget.
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The fill depends on the appearance: 10% white on dark, 15% gray on light. The stroke is
        // the accent colour at 30% in both.
        painter.fillPath(KitPainter::rounded(area, 10), dark ? AppTheme::withOpacity(Qt::white, 0.10) : AppTheme::withOpacity(Qt::gray, 0.15));
        KitPainter::centredStroke(painter, KitPainter::rounded(area, 10), AppTheme::withOpacity(NamedColor::accent().resolve(appearance), 0.3), 2);
        painter.setFont(AppTheme::roundedFont(28, QFont::Bold));
        painter.setPen(dark ? Qt::white : Qt::black);
        painter.drawText(area, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// Installs a fully transparent opacity effect on the widget and returns it. It replaces any effect
// the widget had. reveal finds its effect through graphicsEffect, so a part must pass through here
// before it can be revealed.
QGraphicsOpacityEffect* hidden(QWidget* widget)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    return effect;
}

void reveal(Scheduler& scheduler, QWidget* widget, int delayMs, int durationMs)
{
    // If the widget has no opacity effect, for example after showTutorialNow removed it, nothing
    // is animated.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (effect == nullptr)
        return;
    // The animation is parented to the widget and has no delete policy, so it lives as long as the
    // widget.
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Only the start is delayed. For example, reveal(m_caps, 2300, 500) leaves the caps
    // transparent until 2300 ms and fully opaque at 2800 ms.
    scheduler.callAfter(delayMs, animation, [animation] { animation->start(); });
}

} // namespace

// The constructor only builds the widgets. The tutorial starts hidden, and no animation runs until
// the first showEvent. An empty keyCaps leaves the caps row holding only its two stretches.
LoadingView::LoadingView(UserDefaults& defaults, Scheduler& scheduler, QStringList keyCaps, bool useAnimation,
                         std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_useAnimation(useAnimation)
    , m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("loadingView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 0);
    column->setSpacing(24);
    column->addStretch(1);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("loadingView.logo"));
    // The label is fixed at 160 square while the pixmap starts at 152. This leaves room for the
    // pulse's largest size, qRound(152 × 1.05) = 160, without a relayout.
    m_logo->setFixedSize(160, 160);
    setLogoSize(152);
    m_logo->setAlignment(Qt::AlignCenter);
    auto* logoRow = new QHBoxLayout;
    logoRow->addStretch(1);
    logoRow->addWidget(m_logo);
    logoRow->addStretch(1);
    column->addLayout(logoRow);

    m_tutorial = new QWidget(this);
    m_tutorial->setObjectName(QStringLiteral("loadingView.tutorial"));
    auto* tutorial = new QVBoxLayout(m_tutorial);
    tutorial->setContentsMargins(0, 20, 0, 0);
    tutorial->setSpacing(20);

    m_caps = new QWidget(m_tutorial);
    m_caps->setObjectName(QStringLiteral("loadingView.keyCaps"));
    auto* caps = new QHBoxLayout(m_caps);
    caps->setContentsMargins(0, 0, 0, 0);
    caps->setSpacing(8);
    caps->addStretch(1);
    // One KeyCap is added per entry, in the given order, between the two stretches.
    for (const QString& cap : keyCaps)
        caps->addWidget(new KeyCap(cap, m_caps));
    caps->addStretch(1);
    tutorial->addWidget(m_caps);

    m_instruction = new QWidget(m_tutorial);
    auto* instruction = new QVBoxLayout(m_instruction);
    instruction->setContentsMargins(0, 0, 0, 0);
    instruction->setSpacing(8);
    auto* first = new KitLabel(QStringLiteral("Press this key to start transcribing"), AppTheme::font(18, QFont::DemiBold),
                               NamedColor::textPrimary(), m_instruction);
    auto* second = new KitLabel(QStringLiteral("Click where you want text to appear, then press this key"), AppTheme::font(14),
                                NamedColor::textSecondary(), m_instruction);
    second->setMaximumWidth(550);
    // Both lines are centred within themselves and placed centred in the column.
    for (QLabel* line : {static_cast<QLabel*>(first), static_cast<QLabel*>(second)}) {
        line->setAlignment(Qt::AlignCenter);
        instruction->addWidget(line, 0, Qt::AlignHCenter);
    }
    tutorial->addWidget(m_instruction);

    m_buttonRow = new QWidget(m_tutorial);
    auto* buttons = new QVBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(16);
    m_continue = new QPushButton(QStringLiteral("Continue  →"), m_buttonRow);
    m_continue->setObjectName(QStringLiteral("loadingView.continue"));
    m_continue->setCursor(Qt::PointingHandCursor);
    m_continue->setFont(AppTheme::font(16, QFont::DemiBold));
    m_continue->setMinimumHeight(48);
    m_continue->setMinimumWidth(180);
    m_dontShowAgain = new QCheckBox(QStringLiteral("Don't show this again"), m_buttonRow);
    m_dontShowAgain->setObjectName(QStringLiteral("loadingView.dontShowAgain"));
    m_dontShowAgain->setFont(AppTheme::font(13));
    PaletteBinding::bind(m_dontShowAgain, QPalette::WindowText, NamedColor::textSecondary());
    buttons->addWidget(m_continue, 0, Qt::AlignHCenter);
    buttons->addWidget(m_dontShowAgain, 0, Qt::AlignHCenter);
    tutorial->addWidget(m_buttonRow);
    column->addWidget(m_tutorial);
    column->addStretch(1);

    // The tutorial stays hidden until the showEvent timeline or showTutorialNow makes it visible.
    m_tutorial->setVisible(false);
    connect(m_continue, &QPushButton::clicked, this, &LoadingView::continueToApplication);
    // The button is styled here and again on every palette change, because its colours are
    // literals rather than palette roles.
    styleContinueButton();
}

// Re-renders the waveform icon at side pixels, in the primary text colour for the current
// appearance, at the device pixel ratio. It is called at construction, on each pulse frame and on
// a palette change.
void LoadingView::setLogoSize(int side)
{
    m_logo->setPixmap(Icons::tinted(QStringLiteral("waveform"), side, NamedColor::textPrimary().resolve(KitPainter::appearance(this)),
                                    devicePixelRatioF()));
}

void LoadingView::showTutorialNow()
{
    m_tutorial->setVisible(true);
    // Setting a null effect removes each part's opacity effect, so the parts draw fully opaque at
    // once.
    for (QWidget* part : {static_cast<QWidget*>(m_logo), m_caps, m_instruction, m_buttonRow})
        part->setGraphicsEffect(nullptr);
}

bool LoadingView::hasSeenTutorial() const
{
    return m_defaults.boolValue(kSeenKey);
}

bool LoadingView::isTutorialShown() const
{
    // isVisible is false whenever this view or any ancestor is hidden, even after the tutorial
    // itself was set visible.
    return m_tutorial->isVisible();
}

void LoadingView::continueToApplication()
{
    // An unticked box leaves the stored flag untouched, so it never clears an earlier true.
    if (m_dontShowAgain->isChecked())
        m_defaults.setBool(kSeenKey, true);
    // A null completion is skipped.
    if (m_onComplete)
        m_onComplete();
}

void LoadingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_appeared limits the fade, the pulse and the tutorial timeline to the first show. Later
    // shows only run the base handler.
    if (m_appeared)
        return;
    m_appeared = true;

    auto* logoOpacity = hidden(m_logo);
    // hidden() installs the effect at 0, which is raised at once to 0.3 so the logo never blanks
    // out before the fade begins.
    logoOpacity->setOpacity(0.3);
    auto* fade = new QPropertyAnimation(logoOpacity, "opacity", this);
    fade->setStartValue(0.3);
    fade->setEndValue(1.0);
    fade->setDuration(800);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // The fade deletes itself after its 800 ms. The effect stays on the logo at 1.0.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    if (m_useAnimation) {
        // The logo breathes between its size and five per cent more, for as long as it shows.
        auto* pulse = new QVariantAnimation(this);
        pulse->setKeyValueAt(0, 1.0);
        pulse->setKeyValueAt(0.5, 1.05);
        pulse->setKeyValueAt(1, 1.0);
        pulse->setDuration(3000);
        pulse->setEasingCurve(QEasingCurve::InOutQuad);
        // A loop count of -1 repeats forever, so DeleteWhenStopped only matters if the pulse is
        // stopped. Otherwise its parent, this view, deletes it.
        pulse->setLoopCount(-1);
        connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // For example, the key value 1.05 gives qRound(159.6) = 160 px, and 1.0 gives 152 px.
            setLogoSize(qRound(152 * value.toReal()));
        });
        pulse->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // When the flag is set, only the logo animates and the tutorial stays hidden.
    if (hasSeenTutorial())
        return;
    // The parts are made transparent before the column becomes visible, so they don't flash at
    // full opacity at 2000 ms.
    hidden(m_caps);
    hidden(m_instruction);
    hidden(m_buttonRow);
    // The timeline is measured from this show. The column appears at 2000 ms. The caps fade in
    // from 2300 over 500 ms, the instructions from 3000 over 400 ms, and the buttons from 3500
    // over 400 ms, so everything is opaque at 3900 ms.
    m_scheduler.callAfter(tutorialDelayMs, this, [this] { m_tutorial->setVisible(true); });
    reveal(m_scheduler, m_caps, hotkeyDelayMs, 500);
    reveal(m_scheduler, m_instruction, instructionDelayMs, 400);
    reveal(m_scheduler, m_buttonRow, buttonDelayMs, 400);
}

void LoadingView::styleContinueButton()
{
    // Black on near-white in the dark appearance, white on near-black in the light one.
    const bool dark = KitPainter::appearance(this) == Appearance::dark;
    // %1 is the text colour and %2 is the background, both picked from the appearance at the time
    // of the call.
    m_continue->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px; padding: 14px 32px; }")
                                  .arg(dark ? QStringLiteral("black") : QStringLiteral("white"),
                                       dark ? QStringLiteral("#F5F5F5") : QStringLiteral("#0E0E0E")));
}

void LoadingView::changeEvent(QEvent* event)
{
    // The logo pixmap and the button's stylesheet hold colours resolved once, so both are rebuilt
    // here. The logo goes back to 152 px, and a running pulse resizes it again on its next frame.
    if (event->type() == QEvent::PaletteChange) {
        setLogoSize(152);
        styleContinueButton();
    }
    QWidget::changeEvent(event);
}

void LoadingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = KitPainter::appearance(this) == Appearance::dark;
    // The window colour is laid down first, so the translucent tint blends over it instead of over
    // whatever lies behind.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(rect(), dark ? AppTheme::withOpacity(HexColor::fromHex(QStringLiteral("19191B")), 0.22)
                                  : AppTheme::withOpacity(HexColor::fromHex(QStringLiteral("FEFEFE")), 0.18));
}

#include "moc_LoadingView.cpp"
