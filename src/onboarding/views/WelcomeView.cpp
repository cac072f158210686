/*
 * Builds the first-run screen from a view-model and keeps it in step with it. The constructor lays
 * out two columns above a button area, connects each control's signal to a view-model call, and
 * ends with refresh(), which copies every shown value out of the view-model. refresh() runs again
 * each time the model emits changed and on each palette change, so the screen never edits its own
 * state directly. The first show starts a staggered fade of the three parts and then tells the
 * model it appeared. A local card widget paints the permissions background, and a local helper
 * fades one part in through an opacity effect that it removes when done.
 */
#include "onboarding/views/WelcomeView.h"

#include "onboarding/WelcomeViewModel.h"
#include "onboarding/views/EnhancedPermissionRow.h"
#include "onboarding/views/EnhancedToggleRow.h"
#include "onboarding/views/TranscriptionModelCard.h"
#include "onboarding/views/WelcomePrimaryButton.h"
#include "ui/AppTheme.h"
#include "ui/HexColor.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The permissions card behind the two rows and the switch.
class PermissionsCard : public QWidget {
public:
    // Pixels kept free below the card for its shadow; the constructor adds the same amount to the
    // rows' bottom margin so the rows never sit over the shadow.
    static constexpr int shadowSpace = 12;
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = KitPainter::appearance(this);
        // A soft dark shadow falling below the card, inside the margin the card leaves for it.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -shadowSpace - 0.5);
        // Four layers, each moved 3 pixels further down and 1 pixel further in on each side than
        // the one before: layer 4 is 12 pixels down and 4 in, which is why 12 pixels are reserved.
        // Each layer is black at 0.35/8 opacity, so where all four overlap the shadow reaches
        // roughly 0.16.
        for (int layer = 1; layer <= 4; ++layer)
            painter.fillPath(KitPainter::rounded(area.translated(0, layer * 3.0).adjusted(layer, 0, -layer, 0), 24),
                             AppTheme::withOpacity(Qt::black, 0.35 / 8));
        // The opaque fill comes first so the shadow layers do not show through the card, then the
        // same colour again at 0.82 opacity over it.
        painter.fillPath(KitPainter::rounded(area, 24), NamedColor::cardBackground().resolve(appearance));
        painter.fillPath(KitPainter::rounded(area, 24), AppTheme::withOpacity(NamedColor::cardBackground().resolve(appearance), 0.82));
        KitPainter::innerStroke(painter, area, 24, AppTheme::withOpacity(NamedColor::cardBorder().resolve(appearance), 0.55));
    }
};

// Fades a part of the screen in after a delay.
void fadeIn(QWidget* widget, int delayMs, int durationMs)
{
    // The effect is parented to the part, and setGraphicsEffect hands it to the part, which
    // deletes it when a later effect, or null, replaces it.
    auto* effect = new QGraphicsOpacityEffect(widget);
    // Set to 0 at once, so the part stays hidden for the whole delay instead of appearing and then
    // vanishing when the timer fires.
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Once the fade ends the effect is removed, and the part paints directly from then on;
    // finishEntrance() does the same at once.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    // The timer is tied to the animation, and the animation to the part, so the start is dropped
    // if the part is destroyed during the delay.
    QTimer::singleShot(delayMs, animation, [animation] { animation->start(); });
}

} // namespace

// Builds the widget tree once. The permission and update rows start from the model's current
// values; refresh() at the end fills what is still empty (the header image, the model card, the
// button, the links' colour and visibility).
WelcomeView::WelcomeView(WelcomeViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("welcomeView"));
    setMinimumSize(1020, 640);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 above the columns and again below them at the end of the columns, so spare
    // height is split evenly, the columns stay centred, and the button area stays at the bottom.
    column->setSpacing(48);
    column->addStretch(1);

    auto* columns = new QHBoxLayout;
    // 80 pixels on each side and 30 between the columns.
    columns->setContentsMargins(80, 0, 80, 0);
    columns->setSpacing(30);

    // The left column: the header and the model card.
    m_left = new QWidget(this);
    auto* left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(28);
    m_header = new QLabel(m_left);
    m_header->setObjectName(QStringLiteral("welcomeView.headerImage"));
    m_header->setFixedSize(120, 120);
    m_header->setAlignment(Qt::AlignCenter);
    left->addWidget(m_header);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(new KitLabel(QStringLiteral("Get Started"), AppTheme::font(32, QFont::Bold), NamedColor::textPrimary(), m_left));
    titles->addWidget(new KitLabel(QStringLiteral("Enable private voice transcription in any app"), AppTheme::font(18), NamedColor::textSecondary(),
                                   m_left, 0.9));
    left->addLayout(titles);
    m_modelCard = new TranscriptionModelCard(m_left);
    left->addWidget(m_modelCard);
    left->addStretch(1);
    // Both columns have stretch 1 and share the width equally; AlignTop keeps each at its own
    // height instead of filling the row.
    columns->addWidget(m_left, 1, Qt::AlignTop);

    // The right column: the permissions.
    m_right = new QWidget(this);
    auto* right = new QVBoxLayout(m_right);
    right->setContentsMargins(0, 10, 0, 0);
    right->setSpacing(24);
    right->addWidget(new KitLabel(QStringLiteral("Required Permissions"), AppTheme::font(18, QFont::DemiBold), NamedColor::textPrimary(), m_right),
                     0, Qt::AlignHCenter);
    auto* card = new PermissionsCard(m_right);
    auto* rows = new QVBoxLayout(card);
    // The bottom margin is 24 plus shadowSpace, so the last row ends 24 pixels above the card's
    // painted edge, as the first row starts 24 pixels below its top.
    rows->setContentsMargins(18, 24, 18, 24 + PermissionsCard::shadowSpace);
    rows->setSpacing(14);
    // The accessibility description below is fixed here, while the microphone description is reset
    // by refresh().
    m_microphone = new EnhancedPermissionRow(QStringLiteral("mic.fill"), QStringLiteral("Microphone"), m_model.microphoneDescription(),
                                             m_model.microphoneStatus(), card);
    m_microphone->setObjectName(QStringLiteral("welcomeView.microphoneRow"));
    m_accessibility = new EnhancedPermissionRow(QStringLiteral("figure.wave.circle"), QStringLiteral("Accessibility"),
                                                QStringLiteral("Enables automatic pasting of transcriptions into any app"),
                                                m_model.accessibilityStatus(), card);
    m_accessibility->setObjectName(QStringLiteral("welcomeView.accessibilityRow"));
    m_updates = new EnhancedToggleRow(QStringLiteral("sparkles"), QStringLiteral("Automatic Updates"), m_model.updatesDescription(),
                                      m_model.autoUpdatesEnabled(), card);
    m_updates->setObjectName(QStringLiteral("welcomeView.updatesRow"));
    rows->addWidget(m_microphone);
    rows->addWidget(m_accessibility);
    rows->addWidget(m_updates);
    right->addWidget(card);
    right->addStretch(1);
    columns->addWidget(m_right, 1, Qt::AlignTop);
    column->addLayout(columns);
    column->addStretch(1);

    // The button area.
    m_buttons = new QWidget(this);
    auto* buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(72, 0, 72, 44);
    buttons->setSpacing(10);
    m_primary = new WelcomePrimaryButton(m_buttons);
    m_primary->setObjectName(QStringLiteral("welcomeView.primaryButton"));
    buttons->addWidget(m_primary);
    // Makes a flat push button that looks like a text link. Its colour comes from a style sheet
    // set in refresh(), because it depends on the current appearance.
    const auto makeLink = [this](const QString& text, const QString& name) {
        auto* link = new QPushButton(text, m_buttons);
        link->setObjectName(name);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(AppTheme::font(13, QFont::Medium));
        link->setAccessibleName(text);
        return link;
    };
    m_skipAccessibility = makeLink(QStringLiteral("Continue without auto-paste"), QStringLiteral("welcomeView.skipAccessibility"));
    m_skipAccessibility->setToolTip(QStringLiteral("You can turn on auto-paste later in Settings > Privacy & Storage"));
    m_skipMicrophone = makeLink(QStringLiteral("Continue without a microphone"), QStringLiteral("welcomeView.skipMicrophone"));
    m_skipMicrophone->setToolTip(QStringLiteral("Dictation needs a microphone; connect one at any time"));
    // The two links are never offered together: they share one line, and that line keeps its
    // height while both are hidden, so the screen does not move when one appears.
    auto* links = new QGridLayout;
    links->setContentsMargins(0, 0, 0, 0);
    // Both links go into cell 0,0, so whichever one is shown is centred on the same spot.
    for (QPushButton* link : {m_skipAccessibility, m_skipMicrophone}) {
        QSizePolicy policy = link->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        link->setSizePolicy(policy);
        links->addWidget(link, 0, 0, Qt::AlignHCenter);
    }
    buttons->addLayout(links);
    column->addWidget(m_buttons);

    // These handlers only call the view-model; what the controls then show is set by refresh()
    // once the model emits changed.
    connect(m_primary, &QAbstractButton::clicked, this, [this] { m_model.handlePrimaryAction(); });
    connect(m_skipAccessibility, &QPushButton::clicked, this, [this] { m_model.skipAccessibility(); });
    connect(m_skipMicrophone, &QPushButton::clicked, this, [this] { m_model.skipMicrophone(); });
    connect(m_modelCard, &TranscriptionModelCard::retryRequested, this, [this] { m_model.startModelDownload(); });
    connect(m_updates, &EnhancedToggleRow::toggled, this, [this](bool on) { m_model.setAutoUpdatesEnabled(on); });
    connect(&m_model, &WelcomeViewModel::changed, this, &WelcomeView::refresh);
    connect(&m_model, &WelcomeViewModel::completionRequested, this, &WelcomeView::completed);
    // Coming back from the desktop's settings shows what was granted there.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only while the screen is shown, so a hidden welcome screen sends no permission checks
        // when the application comes to the front.
        if (state == Qt::ApplicationActive && isVisible())
            m_model.refreshPermissions();
    });
    // Without this first call the header would have no image and the button no title until the
    // model first emitted changed.
    refresh();
}

// Copies every shown value from the model. The header image is drawn again each time because its
// tint follows the appearance and its pixel size follows the device pixel ratio.
void WelcomeView::refresh()
{
    m_header->setPixmap(Icons::tinted(QStringLiteral("waveform"), 96, NamedColor::textPrimary().resolve(KitPainter::appearance(this)),
                                      devicePixelRatioF()));
    m_microphone->setStatus(m_model.microphoneStatus());
    m_microphone->setDescription(m_model.microphoneDescription());
    m_accessibility->setStatus(m_model.accessibilityStatus());
    m_updates->setOn(m_model.autoUpdatesEnabled());
    m_updates->setDescription(m_model.updatesDescription());
    m_modelCard->setState(m_model.modelDownloadStatus(), m_model.modelStatusLine(), m_model.downloadProgress(), m_model.downloadPercentText());
    m_primary->setContent(m_model.primaryButtonTitle(), m_model.primaryButtonSymbol(), m_model.isPrimaryButtonLoading());
    m_primary->setEnabled(m_model.isPrimaryButtonEnabled());
    const QColor linkColour = NamedColor::textSecondary().resolve(KitPainter::appearance(this));
    const QString linkStyle = QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }").arg(linkColour.name(QColor::HexArgb));
    // The style sheet is replaced only when its text differs, because setting one makes Qt style
    // the button again, and refresh() runs on every model change.
    for (QPushButton* link : {m_skipAccessibility, m_skipMicrophone}) {
        if (link->styleSheet() != linkStyle)
            link->setStyleSheet(linkStyle);
    }
    // The visibility follows the model; a hidden link keeps its space, so the button area does not
    // move.
    m_skipAccessibility->setVisible(m_model.isSkipAccessibilityOffered());
    m_skipMicrophone->setVisible(m_model.isSkipMicrophoneOffered());
}

void WelcomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The entrance and the model's appeared() call happen on the first show only; a screen hidden
    // and shown again does neither a second time.
    if (m_appeared)
        return;
    m_appeared = true;
    startEntrance();
    // The model is told after the fades have been scheduled, so anything it changes in response
    // already appears inside the fading parts.
    m_model.appeared();
}

void WelcomeView::finishEntrance()
{
    // Removing a part's effect draws it at full opacity at once, however far its fade had got.
    for (QWidget* part : {m_left, m_right, m_buttons})
        part->setGraphicsEffect(nullptr);
}

void WelcomeView::startEntrance()
{
    // The starts are staggered by 400 ms: the left column is fully shown at 1000 ms, the right
    // column at 1400 ms and the buttons at 1600 ms after the first show.
    fadeIn(m_left, 200, 800);
    fadeIn(m_right, 600, 800);
    fadeIn(m_buttons, 1000, 600);
}

void WelcomeView::changeEvent(QEvent* event)
{
    // A palette change, such as a switch between light and dark appearance, makes refresh()
    // resolve the header tint and the link colour again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void WelcomeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = KitPainter::appearance(this) == Appearance::dark;
    // The tint depends on the appearance: 0.22 opacity in the dark appearance and 0.18 otherwise.
    const QColor tint = dark ? AppTheme::withOpacity(HexColor::fromHex(QStringLiteral("19191B")), 0.22)
                             : AppTheme::withOpacity(HexColor::fromHex(QStringLiteral("FEFEFE")), 0.18);
    // The window colour goes first, so the translucent tint is blended over a known background
    // rather than whatever lay there before.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(rect(), tint);
}

#include "moc_WelcomeView.cpp"
