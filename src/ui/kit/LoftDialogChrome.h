#pragma once

#include "ui/kit/LoftWindowBackdrop.h"

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;
class KitLabel;
class SymbolTile;

// The frame of a sheet: a header (symbol tile, title, optional subtitle, and a "Done" button
// when asked for), a faint divider, and the content below filling the rest, all on a see-through
// window backdrop. Escape calls the dismiss action whether or not "Done" is shown; "Done" is the
// default button, so Return presses it. Add the content to contentLayout().
class LoftDialogChrome : public LoftWindowBackdrop {
    Q_OBJECT
public:
    LoftDialogChrome(const QString& title, const std::optional<QString>& subtitle, const QString& symbol, bool showsDone,
                     std::function<void()> onDismiss, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_content; }
    QPushButton* doneButton() const { return m_done; }
    KitLabel* titleLabel() const { return m_title; }
    KitLabel* subtitleLabel() const { return m_subtitle; }
    SymbolTile* symbolTile() const { return m_tile; }

private:
    std::function<void()> m_onDismiss;
    SymbolTile* m_tile;
    KitLabel* m_title;
    KitLabel* m_subtitle = nullptr;
    QPushButton* m_done = nullptr;
    QVBoxLayout* m_content;
};
