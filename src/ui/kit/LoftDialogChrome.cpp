/*
 * Builds a sheet frame on a translucent backdrop: a header row with the symbol tile, the title
 * block and an optional Done button, then a divider, then a content layout that takes all the
 * spare height. Done and Escape run the same dismiss callback, and each checks that it is set, so
 * an empty function does nothing.
 */
#include "ui/kit/LoftDialogChrome.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

LoftDialogChrome::LoftDialogChrome(const QString& title, const std::optional<QString>& subtitle, const QString& symbol,
                                   bool showsDone, std::function<void()> onDismiss, QWidget* parent)
    : LoftWindowBackdrop(true, parent)
    , m_onDismiss(std::move(onDismiss))
    , m_tile(new SymbolTile(symbol, 32, 10, 16, this))
    , m_title(new KitLabel(title, AppTheme::font(16, QFont::DemiBold), LoftPalette::primaryText(), this))
    , m_content(new QVBoxLayout)
{
    setObjectName(QStringLiteral("dialogChrome"));
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("dialogChrome.header"));
    // The header keeps at least 54 px of height even when it has no subtitle.
    header->setMinimumHeight(54);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(m_tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_title);
    // Without a subtitle m_subtitle stays null, so subtitleLabel() returns null.
    if (subtitle) {
        m_subtitle = new KitLabel(*subtitle, AppTheme::font(12), LoftPalette::secondaryText(), this);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts);
    row->addStretch();
    if (showsDone) {
        m_done = new QPushButton(tr("Done"), header);
        m_done->setObjectName(QStringLiteral("dialogChrome.done"));
        m_done->setAccessibleName(tr("Done"));
        m_done->setDefault(true);
        m_done->setAutoDefault(true);
        connect(m_done, &QPushButton::clicked, this, [this] {
            if (m_onDismiss)
                m_onDismiss();
        });
        row->addWidget(m_done);
    }

    // The divider: the hairline's ink at half strength.
    auto* divider = new KitDivider(Qt::Horizontal, LoftPalette::primaryText(), 0.5 * 0.2, this);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With WindowShortcut, Escape works from any child in the sheet's window, not only while the
    // chrome itself has focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(divider);
    m_content->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the content all the height left below the header and divider.
    layout->addLayout(m_content, 1);
}

#include "moc_LoftDialogChrome.cpp"
