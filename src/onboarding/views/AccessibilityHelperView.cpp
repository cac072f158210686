/*
 * Builds the accessibility help sheet as a window-modal dialog that is always drawn dark. It shows
 * a warning symbol, a title and a message, then a card with one numbered row per entry of steps(),
 * then two buttons of equal width. The constructor connects the buttons only to the two callbacks
 * it was given, so what happens after a click is up to the caller. The steps card paints its own
 * tint, which is the same in both appearances.
 */
#include "onboarding/views/AccessibilityHelperView.h"

#include "onboarding/views/InstructionStep.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftWindowBackdrop.h"
#include "ui/kit/StyledButton.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QColor kHelperNearWhite(245, 245, 245);
const QColor kDarkGrey(52, 52, 52);

// The card behind the steps: dark grey with a faint near-white rim, the same in both appearances.
class StepsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the card at half opacity so the backdrop shows through. The rim uses the same 18
    // radius as the fill, so the rim and the fill follow one outline.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        painter.fillPath(KitPainter::rounded(area, 18), AppTheme::withOpacity(kDarkGrey, 0.5));
        KitPainter::innerStroke(painter, area, 18, AppTheme::withOpacity(kHelperNearWhite, 0.14));
    }
};

} // namespace

// The constructor numbers these entries 1 to 4 in this order. Reordering them changes both the
// numbers shown and the object names accessibilityHelper.step1 to step4 that belong to each text.
QStringList AccessibilityHelperView::steps()
{
    return {
        QStringLiteral("Click \"Open System Settings\" below"),
        QStringLiteral("In Accessibility, turn on assistive technologies: the AT-SPI accessibility bus that lets Quillvoice find the cursor"),
        QStringLiteral("Use an X11 session (or XWayland): the X11 input extension sends the paste keystroke"),
        QStringLiteral("Log out and back in, then return to Quillvoice and try again"),
    };
}

AccessibilityHelperView::AccessibilityHelperView(std::function<void()> onOpenSystemSettings, std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent)
    , m_onOpenSystemSettings(std::move(onOpenSystemSettings))
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("accessibilityHelper"));
    setWindowTitle(QStringLiteral("Accessibility Permission Needed"));
    // Window-modal blocks input only to the parent window chain, not to the whole application.
    setWindowModality(Qt::WindowModal);
    // The width is fixed and only a minimum height is set, so the wrapped texts make the dialog
    // taller, never wider.
    setFixedWidth(480);
    setMinimumHeight(420);
    // The sheet's texts are near-white in every appearance, so it is always drawn dark.
    KitAppearance::apply(this, Appearance::dark);

    // With zero outer margins the backdrop covers the whole dialog. All the visible padding comes
    // from the 32-pixel margins of the column inside it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new LoftWindowBackdrop(true, this);
    outer->addWidget(backdrop);

    auto* column = new QVBoxLayout(backdrop);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    auto* header = new QVBoxLayout;
    header->setSpacing(12);
    auto* symbol = new QLabel(backdrop);
    // The symbol is requested at the dialog's device pixel ratio so that its 48-point pixmap
    // matches the screen's density.
    symbol->setPixmap(Icons::tinted(QStringLiteral("exclamationmark.triangle.fill"), 48, kHelperNearWhite, devicePixelRatioF()));
    header->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new KitLabel(QStringLiteral("Accessibility Permission Needed"), AppTheme::font(20, QFont::DemiBold), DynamicColor::fixed(kHelperNearWhite), backdrop);
    header->addWidget(title, 0, Qt::AlignHCenter);
    auto* message = new KitLabel(QStringLiteral("Quillvoice needs accessibility access to paste transcriptions automatically at your cursor position."),
                                 AppTheme::font(14), DynamicColor::fixed(kHelperNearWhite), backdrop, 0.62);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    // The side margins of 20 make the message wrap narrower than the title above it.
    message->setContentsMargins(20, 0, 20, 0);
    header->addWidget(message);
    column->addLayout(header);

    auto* card = new StepsCard(backdrop);
    auto* stepsColumn = new QVBoxLayout(card);
    stepsColumn->setContentsMargins(24, 20, 24, 20);
    stepsColumn->setSpacing(16);
    stepsColumn->addWidget(new KitLabel(QStringLiteral("To enable accessibility:"), AppTheme::font(14, QFont::DemiBold), NamedColor::textPrimary(), card));
    // The counter starts at 1 and rises once per step. row->number() reads it back for the object
    // name, so the four rows are named step1 to step4.
    int number = 1;
    for (const QString& step : steps()) {
        auto* row = new InstructionStep(number++, step, card);
        row->setObjectName(QStringLiteral("accessibilityHelper.step%1").arg(row->number()));
        stepsColumn->addWidget(row);
    }
    column->addWidget(card);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* skip = new StyledButton(QStringLiteral("Skip for Now"), ButtonStyle::secondary, ButtonSize::standard, backdrop);
    skip->setObjectName(QStringLiteral("accessibilityHelper.skip"));
    auto* open = new StyledButton(QStringLiteral("Open System Settings"), ButtonStyle::primary, ButtonSize::standard, backdrop);
    open->setObjectName(QStringLiteral("accessibilityHelper.openSettings"));
    open->setIcon(Icons::symbol(QStringLiteral("gear")));
    // Both buttons expand with stretch 1, so they split the row's width equally whatever the
    // length of their titles.
    for (StyledButton* button : {skip, open}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);
    // These pointers are kept only so that openSettingsButton() and skipButton() can hand out the
    // buttons. The buttons belong to the backdrop as their parent widget.
    m_skip = skip;
    m_open = open;

    // An empty std::function is tested first. If no callback was given, the button does nothing
    // instead of throwing std::bad_function_call.
    connect(skip, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_onOpenSystemSettings)
            m_onOpenSystemSettings();
    });
}

#include "moc_AccessibilityHelperView.cpp"
