/*
 * Drop-target widget that stacks an arrow symbol, a title, an "or" label and a Choose File button
 * in a column centred between stretches, under a rounded border drawn in paintEvent. Drag events
 * change m_dragging through setDragging, which swaps the symbol, colour and title in applyLook,
 * repaints, and emits draggingChanged. A drop emits fileDropped with the first URL, and a button
 * click is passed on as chooseFileRequested. setDropEnabled controls both whether drags are
 * accepted and whether a drop is acted on.
 */
#include "history/views/DropZone.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/SymbolTile.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

DropZone::DropZone(QWidget* parent)
    : QWidget(parent)
    , m_arrow(new SymbolTile(QStringLiteral("arrow.up.circle"), 48, 0, 48, this))
    , m_title(new KitLabel(QStringLiteral("Drop audio or video here"), AppTheme::font(14, QFont::Medium), LoftPalette::primaryText(), this))
    , m_or(new KitLabel(QStringLiteral("or"), AppTheme::font(11), LoftPalette::secondaryText(), this))
    , m_choose(new LoftPillButton(QStringLiteral("Choose File"), QString(), true, false, this))
{
    setObjectName(QStringLiteral("transcribeFileView.dropZone"));
    setAcceptDrops(true);
    m_choose->setObjectName(QStringLiteral("transcribeFileView.chooseFile"));
    auto* column = new QVBoxLayout(this);
    // 12 of space to the card's edge, 16 of padding inside the border.
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(m_arrow, 0, Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_or, 0, Qt::AlignHCenter);
    column->addWidget(m_choose, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(m_choose, &QAbstractButton::clicked, this, &DropZone::chooseFileRequested);
    // Sets the idle symbol, colour and title here, because setDragging calls applyLook only when
    // the state actually changes.
    applyLook();
}

void DropZone::setDropEnabled(bool enabled)
{
    m_dropEnabled = enabled;
    setAcceptDrops(enabled);
    // Disabling in the middle of a drag drops the hover look straight away, so the solid border
    // cannot stay on screen.
    if (!enabled)
        setDragging(false);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without URLs, or any drag while disabled, is not accepted here, and the zone keeps
    // its idle look.
    if (!m_dropEnabled || !event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDragging(true);
}

void DropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    setDragging(false);
}

void DropZone::dropEvent(QDropEvent* event)
{
    // The hover look is cleared before the checks, so a drop that is refused still brings back the
    // dashed border.
    setDragging(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    // The enabled flag is checked again here, as well as in dragEnterEvent, and a drop with no
    // URLs is ignored.
    if (!m_dropEnabled || urls.isEmpty())
        return;
    event->acceptProposedAction();
    emit fileDropped(urls.first());
}

void DropZone::setDragging(bool dragging)
{
    // Returning early on no change keeps repeated enter or leave events from repainting and from
    // emitting draggingChanged again.
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    applyLook();
    update();
    emit draggingChanged(dragging);
}

void DropZone::applyLook()
{
    m_arrow->setSymbol(m_dragging ? QStringLiteral("arrow.up.circle.fill") : QStringLiteral("arrow.up.circle"));
    m_arrow->setColors(DynamicColor::fixed(Qt::transparent), m_dragging ? LoftPalette::primaryText() : LoftPalette::tertiaryText());
    m_title->setText(m_dragging ? QStringLiteral("Release to transcribe") : QStringLiteral("Drop audio or video here"));
}

void DropZone::paintEvent(QPaintEvent*)
{
    const Appearance appearance = KitPainter::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel border lies inside the zone's edge, 12 in from the card.
    const QRectF zone = QRectF(rect()).adjusted(13, 13, -13, -13);
    // While a drag hovers, the border is a solid line in the tertiary text colour; otherwise it is
    // a dashed hairline.
    QPen pen(m_dragging ? LoftPalette::tertiaryText().resolve(appearance) : LoftPalette::hairline().resolve(appearance), 2);
    if (!m_dragging)
        pen.setDashPattern({3.0, 2.0}); // 6-pixel dashes, 4-pixel gaps at a width of 2
    painter.setPen(pen);
    painter.drawPath(KitPainter::rounded(zone, 18));
}

#include "moc_DropZone.cpp"
