/*
 * Lays a spinner and a plain-text label side by side, with no margins, an 8-pixel gap and both
 * centred vertically. The label is drawn in the given colour at 90% opacity. Visibility follows
 * the loading flag, set at construction and by setLoading().
 */
#include "settings/providers/views/AIButtonLoadingOverlay.h"

#include "settings/providers/views/AILoadingSpinner.h"
#include "ui/AppTheme.h"

#include <QHBoxLayout>
#include <QLabel>

AIButtonLoadingOverlay::AIButtonLoadingOverlay(bool isLoading, const QString& text, qreal size, const QColor& foregroundColor,
                                               QWidget* parent)
    : QWidget(parent)
    , m_isLoading(isLoading)
    , m_spinner(new AILoadingSpinner(size, 1.5, this))
    , m_label(new QLabel(text, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    // Plain text, so a label containing markup characters is shown as typed.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(AppTheme::font(13, QFont::Medium));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::withOpacity(foregroundColor, 0.9));
    m_label->setPalette(palette);
    // The spinner's animations start only in its showEvent, so an overlay built as not loading
    // runs none.
    setVisible(isLoading);
}

void AIButtonLoadingOverlay::setLoading(bool loading)
{
    m_isLoading = loading;
    setVisible(loading);
}

#include "moc_AIButtonLoadingOverlay.cpp"
