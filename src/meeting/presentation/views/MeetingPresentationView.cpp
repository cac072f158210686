/*
 * Draws the shareable presentation slide and keeps it in step with the meeting and the current
 * design. MeetingPresentationView listens to the session controller and the design store, builds a
 * MeetingPresentationSlide from both and hands theme and slide to MeetingPresentationCanvas. For
 * each new content the canvas discards its whole widget tree and rebuilds it: the header band, the
 * scrolled point and question, and the footer band with progress dots and Previous/Next. The
 * canvas paints the background colour and image itself, and Previous/Next clicks go back to the
 * controller, whose change signal refreshes the view.
 */
#include "meeting/presentation/views/MeetingPresentationView.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "ui/AppTheme.h"
#include "ui/kit/Icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QColor colorOf(const PresentationColor& color, qreal opacity = 1.0)
{
    const PresentationColor clean = color.sanitized();
    return QColor::fromRgbF(float(clean.red), float(clean.green), float(clean.blue), float(clean.alpha * opacity));
}

// Only "center" and "right" are recognised; any other string, including an empty one, aligns left.
Qt::Alignment alignmentOf(const QString& alignment)
{
    if (alignment == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (alignment == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    // Plain text, so meeting text is shown as typed and never read as rich text; the colour goes
    // through the WindowText palette role.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A band of the slide filled with one colour.
class Band : public QWidget {
public:
    Band(const QColor& fill, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_fill);
    }

private:
    QColor m_fill;
};

// Previous and Next: symbol and title on a capsule with a fill and a 1-pixel border.
class CapsuleButton : public QAbstractButton {
public:
    CapsuleButton(const QString& title, const QString& symbol, bool symbolAfter, const QFont& font, QColor text, QColor fill, QColor border,
                  QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_symbolAfter(symbolAfter)
        , m_text(text)
        , m_fill(fill)
        , m_border(border)
    {
        setText(title);
        setFont(font);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Text width plus the 15-pixel icon, the 8-pixel gap and 40 pixels of side padding; for
        // example, 60-pixel text at 18 pixels high asks for 123 × 42.
        return QSize(metrics.horizontalAdvance(text()) + 15 + 8 + 40, metrics.height() + 24);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.4);
        // Inset by half a pixel so the 1-pixel border falls on pixel centres; a corner radius of
        // half the height turns the rectangle into a capsule.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(path, m_fill);
        painter.setPen(QPen(m_border, 1));
        painter.drawPath(path);
        const QFontMetrics metrics(font());
        // The icon and text group (text + 15 + 8) is centred as one block, and the text rect
        // leaves out the 23 pixels taken by the icon and gap.
        const int width = metrics.horizontalAdvance(text()) + 15 + 8;
        int x = (this->width() - width) / 2;
        const QPixmap icon = Icons::tinted(m_symbol, 15, m_text, devicePixelRatioF());
        const int iconY = (height() - 15) / 2;
        painter.setPen(m_text);
        painter.setFont(font());
        if (m_symbolAfter) {
            painter.drawText(QRect(x, 0, width - 23, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
            painter.drawPixmap(x + width - 15, iconY, 15, 15, icon);
        } else {
            painter.drawPixmap(x, iconY, 15, 15, icon);
            painter.drawText(QRect(x + 23, 0, width - 23, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        }
    }

private:
    QString m_symbol;
    bool m_symbolAfter;
    QColor m_text;
    QColor m_fill;
    QColor m_border;
};

// One progress dot.
class Dot : public QWidget {
public:
    Dot(int width, const QColor& color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        // Five pixels high with a 2.5 radius, so each dot is a pill; rebuild passes 23 wide for
        // the current point and 7 for the others.
        setFixedSize(width, 5);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
    }

private:
    QColor m_color;
};

} // namespace

MeetingPresentationCanvas::MeetingPresentationCanvas(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("meeting.presentation.public"));
    // Stays empty until setContent; rebuild fills it with header, scroll area and footer in that
    // order.
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
}

QFont MeetingPresentationCanvas::themeFont(double size, QFont::Weight weight) const
{
    // The systemFont marker selects the application font; any other name is used as a family with
    // a pixel size of at least 1.
    if (m_theme.fontName == QLatin1String(MeetingPresentationTheme::systemFont))
        return AppTheme::font(qRound(size), weight);
    QFont font(m_theme.fontName);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

double MeetingPresentationCanvas::questionPointSize() const
{
    // Under 800 wide the question shrinks to 80 %; for example, a questionSize of 40 becomes 32.
    return width() < 800 ? m_theme.questionSize * 0.8 : m_theme.questionSize;
}

void MeetingPresentationCanvas::setContent(const MeetingPresentationTheme& theme, const MeetingPresentationSlide& slide)
{
    m_theme = theme;
    m_slide = slide;
    // The background file is loaded again on each call; a missing path or unreadable file leaves a
    // null pixmap, which paintEvent skips.
    m_background = slide.backgroundImagePath ? QPixmap(*slide.backgroundImagePath) : QPixmap();
    rebuild();
    update();
}

void MeetingPresentationCanvas::rebuild()
{
    // The scroll position belongs to the current point: kept while it stays, reset when it moves.
    const int keptScroll = (m_scroll && m_builtIndex == m_slide.currentIndex) ? m_scroll->verticalScrollBar()->value() : 0;
    // Deleting each item's widget removes every child built by the previous rebuild, so the member
    // pointers below are reset before new widgets are made.
    while (QLayoutItem* item = m_stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_scroll = nullptr;
    m_question = nullptr;
    m_previous = nullptr;
    m_next = nullptr;
    // Records which side of the 800 threshold the fonts were built for, so resizeEvent only
    // re-fonts the question when the width crosses it.
    m_narrow = width() < 800;
    m_builtIndex = m_slide.currentIndex;

    const QColor text = colorOf(m_theme.textColor);
    const QColor accent = colorOf(m_theme.accentColor);
    const Qt::Alignment alignment = alignmentOf(m_theme.textAlignment);

    if (m_theme.showHeader) {
        auto* band = new Band(colorOf(m_theme.headerColor, m_theme.headerOpacity), this);
        band->setObjectName(QStringLiteral("meeting.presentation.header"));
        const bool centered = m_theme.headerLayout == QLatin1String("centered");
        // The centered layout stacks logo over titles; the other layouts put them side by side.
        QBoxLayout* row = centered ? static_cast<QBoxLayout*>(new QVBoxLayout(band)) : new QHBoxLayout(band);
        row->setContentsMargins(qRound(m_theme.headerHorizontalPadding), qRound(m_theme.headerVerticalPadding), qRound(m_theme.headerHorizontalPadding),
                                qRound(m_theme.headerVerticalPadding));
        row->setSpacing(centered ? 12 : 20);
        QLabel* logo = nullptr;
        if (m_theme.showLogo && m_slide.logoPath) {
            const QPixmap image(*m_slide.logoPath);
            if (!image.isNull()) {
                // The width follows logoSize and the height is capped at 72; for example, a
                // logoSize of 120 gives a 120 × 72 frame.
                const QSize frame(qRound(m_theme.logoSize), qRound(std::min(m_theme.logoSize, 72.0)));
                logo = new QLabel(band);
                logo->setObjectName(QStringLiteral("meeting.presentation.logo"));
                logo->setAccessibleName(QStringLiteral("Presentation logo"));
                logo->setFixedSize(frame);
                logo->setAlignment(Qt::AlignCenter);
                // Scaled to device pixels so the logo stays sharp on high-density screens, keeping
                // its aspect ratio inside the frame.
                logo->setPixmap(image.scaled(frame * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        }
        auto* titles = new QVBoxLayout;
        titles->setSpacing(7);
        QFont companyFont = themeFont(12, QFont::DemiBold);
        companyFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        // An empty company shows the fixed DISCOVERY SESSION line; otherwise the company is
        // upper-cased.
        auto* company = textLabel(m_slide.company.isEmpty() ? QStringLiteral("DISCOVERY SESSION") : m_slide.company.toUpper(), companyFont, accent, band);
        company->setObjectName(QStringLiteral("meeting.presentation.company"));
        auto* title = textLabel(m_slide.title, themeFont(15, QFont::Normal), colorOf(m_theme.textColor, 0.75), band);
        title->setWordWrap(true);
        // Caps the wrapped title at two lines, plus 2 pixels of slack.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        const Qt::Alignment titleAlignment = centered ? Qt::AlignHCenter : Qt::AlignLeft;
        company->setAlignment(titleAlignment);
        title->setAlignment(titleAlignment);
        titles->addWidget(company);
        titles->addWidget(title);
        // logoRight puts the titles first and the logo after them; every other layout value puts
        // the logo first.
        if (m_theme.headerLayout == QLatin1String("logoRight")) {
            row->addLayout(titles, 1);
            if (logo)
                row->addWidget(logo);
        } else {
            if (logo)
                row->addWidget(logo, 0, centered ? Qt::AlignHCenter : Qt::Alignment());
            row->addLayout(titles, centered ? 0 : 1);
        }
        m_stack->addWidget(band);
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("meeting.presentation.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent, so the canvas's own background colour and image show through the scrolled
    // content.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(m_scroll);
    auto* centre = new QVBoxLayout(content);
    const int padding = qRound(m_theme.contentPadding);
    centre->setContentsMargins(padding, padding, padding, padding);
    centre->setSpacing(23);
    // Stretches above and below keep the point, question and detail centred vertically when they
    // fit, and let the area scroll when they don't.
    centre->addStretch(1);
    QFont pointFont = themeFont(12, QFont::DemiBold);
    pointFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    auto* point = textLabel(m_slide.topicTitle.toUpper(), pointFont, accent, content);
    point->setObjectName(QStringLiteral("meeting.presentation.point"));
    point->setWordWrap(true);
    point->setAlignment(alignment);
    centre->addWidget(point);
    m_question = textLabel(m_slide.question, themeFont(questionPointSize(), QFont::Medium), text, content);
    m_question->setObjectName(QStringLiteral("meeting.presentation.question"));
    m_question->setWordWrap(true);
    m_question->setAlignment(alignment);
    centre->addWidget(m_question);
    if (m_theme.showContext && !m_slide.detail.isEmpty()) {
        auto* detail = textLabel(m_slide.detail, themeFont(m_theme.detailSize, QFont::Normal), colorOf(m_theme.textColor, 0.75), content);
        detail->setObjectName(QStringLiteral("meeting.presentation.context"));
        detail->setWordWrap(true);
        detail->setAlignment(alignment);
        centre->addWidget(detail);
    }
    centre->addStretch(1);
    m_scroll->setWidget(content);
    m_stack->addWidget(m_scroll, 1);

    // Cleared first, so with the footer or progress hidden the stored dot range stays empty.
    m_dots = {};
    if (m_theme.showFooter) {
        auto* band = new Band(colorOf(m_theme.footerColor, m_theme.footerOpacity), this);
        band->setObjectName(QStringLiteral("meeting.presentation.footer"));
        auto* column = new QVBoxLayout(band);
        column->setContentsMargins(qRound(m_theme.footerHorizontalPadding), qRound(m_theme.footerVerticalPadding),
                                   qRound(m_theme.footerHorizontalPadding), qRound(m_theme.footerVerticalPadding));
        column->setSpacing(14);
        if (m_theme.showProgress) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            QFont counterFont = themeFont(13, QFont::Medium);
            auto* counter = textLabel(m_slide.counterText(), counterFont, colorOf(m_theme.textColor, 0.7), band);
            counter->setObjectName(QStringLiteral("meeting.presentation.counter"));
            row->addWidget(counter);
            auto* dots = new QHBoxLayout;
            dots->setSpacing(5);
            // dotRange gives the window of topic indices to draw, start inclusive and end
            // exclusive; the dot at currentIndex is the wide accent one.
            m_dots = MeetingPresentationSlide::dotRange(m_slide.totalTopics, m_slide.currentIndex);
            for (int index = m_dots.start; index < m_dots.end; ++index)
                dots->addWidget(index == m_slide.currentIndex ? new Dot(23, accent, band) : new Dot(7, colorOf(m_theme.textColor, 0.2), band));
            row->addLayout(dots);
            row->addStretch(1);
            column->addLayout(row);
        }
        if (m_theme.showNavigationButtons) {
            auto* row = new QHBoxLayout;
            const QFont font = themeFont(15, QFont::DemiBold);
            m_previous = new CapsuleButton(QStringLiteral("Previous"), QStringLiteral("arrow.left"), false, font, text, colorOf(m_theme.textColor, 0.08),
                                           colorOf(m_theme.textColor, 0.2), band);
            m_previous->setObjectName(QStringLiteral("meeting.presentation.previous"));
            m_previous->setAccessibleName(QStringLiteral("Previous discussion point"));
            m_next = new CapsuleButton(QStringLiteral("Next"), QStringLiteral("arrow.right"), true, font, text, colorOf(m_theme.accentColor, 0.24), accent, band);
            m_next->setObjectName(QStringLiteral("meeting.presentation.next"));
            m_next->setAccessibleName(QStringLiteral("Next"));
            // The callbacks are read on each click and may be unset, so a missing handler makes
            // the click do nothing.
            connect(m_previous, &QAbstractButton::clicked, this, [this] {
                if (onPrevious)
                    onPrevious();
            });
            connect(m_next, &QAbstractButton::clicked, this, [this] {
                if (onNext)
                    onNext();
            });
            // Both buttons are disabled only when the meeting has no topics.
            m_previous->setEnabled(m_slide.totalTopics > 0);
            m_next->setEnabled(m_slide.totalTopics > 0);
            row->addWidget(m_previous);
            row->addStretch(1);
            row->addSpacing(10);
            row->addWidget(m_next);
            column->addLayout(row);
        }
        m_stack->addWidget(band);
    }
    if (keptScroll > 0) {
        // The new content is sized first so the scroll range covers it; otherwise the restored
        // value could be clamped against an outdated range.
        m_scroll->widget()->adjustSize();
        m_scroll->verticalScrollBar()->setValue(keptScroll);
    }
}

void MeetingPresentationCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the question font changes when the width crosses 800, without a rebuild; m_question is
    // null until the first rebuild.
    if ((width() < 800) != m_narrow && m_question) {
        m_narrow = width() < 800;
        m_question->setFont(themeFont(questionPointSize(), QFont::Medium));
    }
}

void MeetingPresentationCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colorOf(m_theme.backgroundColor));
    if (!m_background.isNull()) {
        // Filling the canvas, cropped to it.
        const QSizeF image = m_background.size();
        // Cover scaling: the larger ratio fills both sides, and the overflow is cropped evenly;
        // for example, a 2000 × 1000 image on a 1000 × 700 canvas scales by 0.7 to 1400 × 700 and
        // starts at x = −200.
        const qreal scale = std::max(width() / image.width(), height() / image.height());
        const QSizeF drawn = image * scale;
        const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
        // The opacity applies only to the image; the background colour underneath was filled at
        // full strength.
        painter.setOpacity(m_theme.backgroundImageOpacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, m_background, QRectF(QPointF(), image));
    }
}

MeetingPresentationView::MeetingPresentationView(MeetingSessionController& controller, MeetingPresentationThemeStore& themes, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_themes(themes)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_canvas = new MeetingPresentationCanvas(this);
    // Navigation goes to the controller; the slide changes only when the controller's changed
    // signal brings about a refresh.
    m_canvas->onPrevious = [this] { m_controller.showPreviousTopic(); };
    m_canvas->onNext = [this] { m_controller.showNextTopic(); };
    layout->addWidget(m_canvas);
    connect(&m_controller, &MeetingSessionController::changed, this, &MeetingPresentationView::refresh);
    connect(&m_themes, &MeetingPresentationThemeStore::changed, this, &MeetingPresentationView::refresh);
    refresh();
}

void MeetingPresentationView::refresh()
{
    const MeetingPresentationTheme& theme = m_themes.current();
    // Image names in the design are turned into file paths by the design store when the slide is
    // built.
    const MeetingPresentationSlide slide = MeetingPresentationSlide::make(
        m_controller.session(), theme, [this](const std::optional<QString>& name) { return m_themes.imagePath(name); }, m_controller.meetingFolder());
    // The controller publishes often (the recording clock); only a changed slide is drawn again.
    if (m_shownTheme == theme && slide == m_canvas->slide())
        return;
    m_shownTheme = theme;
    // Any change to theme or slide rebuilds the whole canvas, including changes to the theme
    // alone.
    m_canvas->setContent(theme, slide);
}

#include "moc_MeetingPresentationView.cpp"
