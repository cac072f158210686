/*
 * Implements the small widgets the meeting screens share: a helper object that retints a button's
 * symbol icon, a rounded status capsule, an outlined notice card with an optional dismiss button,
 * a section heading, a pulsing recording dot and a Prepare button. Colours are resolved from the
 * appearance of the widget itself at paint or tint time, so they follow a switch between light and
 * dark. The tint helper and the Prepare button keep themselves current through signals and events:
 * the tint through an event filter on its button, the button through the session controller's
 * changed signal. The dot's pulse is a looping QVariantAnimation whose value drives each repaint.
 */
#include "meeting/workspace/views/MeetingWorkspaceWidgets.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingSymbolGlyph.h"

#include "ui/AppTheme.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/LoftPalette.h"
#include "ui/kit/OutlinedCard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariantAnimation>

// Private, so only follow() creates one; the button is its QObject parent, so the tint is
// destroyed with the button.
MeetingSymbolTint::MeetingSymbolTint(QAbstractButton* button, const QString& symbol, int size, const DynamicColor& color)
    : QObject(button)
    , m_button(button)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color)
{
    // The filter watches only this button's events.
    button->installEventFilter(this);
}

void MeetingSymbolTint::follow(QAbstractButton* button, const QString& symbol, int size, const DynamicColor& color)
{
    // The caller keeps no pointer to the tint; the button owns it.
    auto* tint = new MeetingSymbolTint(button, symbol, size, color);
    // The button draws the icon at the same size it is tinted at.
    button->setIconSize(QSize(size, size));
    // The first tint is applied at once; later ones wait for a palette or parent change.
    tint->apply();
}

bool MeetingSymbolTint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        apply();
    // The filter never consumes an event, so the button still gets every event it watches.
    return QObject::eventFilter(watched, event);
}

void MeetingSymbolTint::apply()
{
    // The appearance is read from the button on each call, so the colour follows wherever the
    // button is now.
    m_button->setIcon(Icons::tintedIcon(m_symbol, m_size, m_color.resolve(KitPainter::appearance(m_button))));
}

MeetingStatusPill::MeetingStatusPill(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_primary(text == QLatin1String("Live"))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* label = new KitLabel(text, AppTheme::font(12, QFont::Medium), m_primary ? LoftPalette::primaryText() : LoftPalette::secondaryText(), this);
    layout->addWidget(label);
    // A fixed policy keeps the capsule at the label's size plus the 8/4 margins.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MeetingStatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill is the hairline colour at 55% of its own alpha, so alpha 1.0 becomes 0.55 and 0.4
    // becomes 0.22.
    QColor fill = LoftPalette::hairline().resolve(KitPainter::appearance(this));
    fill.setAlphaF(fill.alphaF() * 0.55);
    const QRectF box = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height gives fully round ends; a 24 px tall capsule gets radius 12.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

MeetingInlineNotice::MeetingInlineNotice(const QString& text, bool isError, QWidget* parent)
    : QWidget(parent)
{
    // The row has no margins or spacing, so the card fills the notice; addDismissButton() later
    // appends to this same row.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* card = new OutlinedCard(14, 12, this);
    const DynamicColor& color = isError ? LoftPalette::primaryText() : LoftPalette::secondaryText();
    // The icon and the text share one colour, primary for errors and secondary for information.
    auto* icon = new MeetingSymbolGlyph(isError ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle"), 14, color, card);
    m_label = new KitLabel(text, AppTheme::font(13), color, card);
    m_label->setWordWrap(true);
    // The text is selectable but not editable, so an error message can be copied.
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card->contentLayout()->setSpacing(8);
    // Top alignment keeps the icon beside the first line when the text wraps.
    card->contentLayout()->addWidget(icon, 0, Qt::AlignTop);
    card->contentLayout()->addWidget(m_label, 1);
    // The card stretches while the dismiss button, added with stretch 0, keeps its fixed 36 × 36
    // size.
    row->addWidget(card, 1);
    setObjectName(QStringLiteral("meeting.notice"));
}

void MeetingInlineNotice::setText(const QString& text)
{
    m_label->setText(text);
}

QString MeetingInlineNotice::text() const
{
    return m_label->text();
}

QAbstractButton* MeetingInlineNotice::addDismissButton(std::function<void()> dismiss)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("meeting.error.dismiss"));
    button->setAutoRaise(true);
    MeetingSymbolTint::follow(button, QStringLiteral("xmark"), 16, LoftPalette::primaryText());
    button->setAccessibleName(QStringLiteral("Dismiss meeting error"));
    button->setToolTip(QStringLiteral("Dismiss meeting error"));
    button->setFixedSize(36, 36);
    // The callback is moved into the lambda; with the notice as context, the connection ends when
    // the notice is destroyed.
    connect(button, &QToolButton::clicked, this, [dismiss = std::move(dismiss)] { dismiss(); });
    // The cast relies on the notice's layout being the QHBoxLayout made in the constructor.
    static_cast<QHBoxLayout*>(layout())->addWidget(button, 0, Qt::AlignTop);
    return button;
}

MeetingSectionHeading::MeetingSectionHeading(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new MeetingSymbolGlyph(symbol, 13, this));
    row->addWidget(new KitLabel(title, AppTheme::font(13, QFont::DemiBold), LoftPalette::primaryText(), this));
    // The stretch keeps the glyph and title at the left edge.
    row->addStretch();
}

MeetingRecordingIndicator::MeetingRecordingIndicator(bool reduceMotion, QWidget* parent)
    : QWidget(parent)
    , m_reduceMotion(reduceMotion)
{
    // paintEvent centres the dot on (4, 4) within this fixed box.
    setFixedSize(8, 8);
    setAccessibleName(QString());
    // Clicks pass through to the Stop button underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("meeting.session.recordingDot"));
    // With reduced motion no animation exists and m_phase stays 0, so the dot is drawn at full
    // opacity and size.
    if (!m_reduceMotion) {
        // Shown: the pulse starts at once and runs, reversing, for as long as the dot exists.
        m_animation = new QVariantAnimation(this);
        // The value runs 0 → 1 → 0 over 2 × 850 = 1700 ms, so each direction takes one half-cycle.
        m_animation->setStartValue(0.0);
        m_animation->setKeyValueAt(0.5, 1.0);
        m_animation->setEndValue(0.0);
        m_animation->setDuration(2 * halfCycleMs);
        m_animation->setEasingCurve(QEasingCurve::InOutSine);
        // A loop count of -1 repeats the pulse until the widget and its child animation are
        // destroyed.
        m_animation->setLoopCount(-1);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // Each new value triggers a repaint, which reads the phase through dotOpacity() and
            // dotScale().
            m_phase = value.toReal();
            update();
        });
        m_animation->start();
    }
}

qreal MeetingRecordingIndicator::dotOpacity() const
{
    // Phase 1 gives opacity 0.4, and phase 0.5 gives 0.7.
    return m_reduceMotion ? 1.0 : 1.0 - 0.6 * m_phase;
}

qreal MeetingRecordingIndicator::dotScale() const
{
    // Phase 1 gives scale 0.85.
    return m_reduceMotion ? 1.0 : 1.0 - 0.15 * m_phase;
}

void MeetingRecordingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(dotOpacity());
    const qreal size = 8 * dotScale();
    // At scale 0.85 the size is 6.8 and the corner is 4 − 3.4 = 0.6, so the shrunk dot stays
    // centred.
    const QRectF dot(QPointF(4 - size / 2, 4 - size / 2), QSizeF(size, size));
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::danger());
    painter.drawEllipse(dot);
}

MeetingPrepareButton::MeetingPrepareButton(MeetingSessionController& controller, QWidget* parent)
    : LoftPillButton(QStringLiteral("Prepare discussion points"), QStringLiteral("sparkles"), false, true, parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("meeting.runsheet.generate"));
    // The Meeting tab's point list can be narrower than the title.
    setWrapsTitle(true);
    setToolTip(QStringLiteral("Read all background files and prepare points for your meeting objective. Existing wording, notes and "
                              "covered states are kept; ask the AI assistant to revise existing points."));
    // The click only starts the request; progress comes back through the controller's changed
    // signal, which refresh() reads.
    connect(this, &QAbstractButton::clicked, this, [this] { m_controller.prepareDiscussionPoints(false); });
    // Every controller change re-evaluates the label and enabled state, as long as this button
    // exists.
    connect(&m_controller, &MeetingSessionController::changed, this, &MeetingPrepareButton::refresh);
    // Sets the initial state before any change arrives.
    refresh();
}

void MeetingPrepareButton::refresh()
{
    const bool preparing = m_controller.isPreparingDiscussionPlan();
    setLabel(preparing ? QStringLiteral("Preparing discussion points…") : QStringLiteral("Prepare discussion points"), QStringLiteral("sparkles"));
    // All four conditions must hold: with AI assistance on and the controller idle but recording,
    // the button is still disabled.
    setEnabled(m_controller.session().cloudGuidanceEnabled && !m_controller.isBusy() && !m_controller.isRecording() && !preparing);
}

#include "moc_MeetingWorkspaceWidgets.cpp"
