#pragma once

#include "help/QuillvoiceSharing.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <optional>

class KitLabel;
class Pasteboard;
class QAbstractButton;
class QuillvoiceSharePopover;
class UrlOpener;

// The toolbar's "Share" button and its popover of destinations: eight sites, a tile that copies
// the website link, and "More sharing options…" (the message with the link on the clipboard for
// any application). Pressing the button clears the status line and opens or closes the popover.
// The button keeps the popover's state for as long as it lives: whether it shows, the status line
// and the tile under the pointer ("copy" for the copy-link tile).
class QuillvoiceShareButton : public QAbstractButton {
    Q_OBJECT
public:
    QuillvoiceShareButton(Pasteboard& pasteboard, UrlOpener& opener, QWidget* parent = nullptr);
    ~QuillvoiceShareButton() override;

    bool isShowingShare() const;
    const std::optional<QString>& status() const { return m_status; }
    const std::optional<QString>& hoveredTile() const { return m_hoveredTile; }
    QuillvoiceSharePopover* popover() const { return m_popover; }

    // The tiles' actions.
    void share(QuillvoiceSocialDestination destination);
    void copyWebsiteLink();
    void shareMoreOptions();
    void setHoveredTile(const std::optional<QString>& tile);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The status line or the hovered tile changed.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void toggle();
    void setStatus(const std::optional<QString>& status);

    QuillvoiceSharing m_sharing;
    QPointer<QuillvoiceSharePopover> m_popover;
    std::optional<QString> m_status;
    std::optional<QString> m_hoveredTile;
    bool m_hovered = false;
};

// The popover under the share button: the header, the nine tiles in three columns, the hint,
// "More sharing options…" and the status line while there is one. 340 wide.
class QuillvoiceSharePopover : public QWidget {
    Q_OBJECT
public:
    explicit QuillvoiceSharePopover(QuillvoiceShareButton& button);

    // The tiles in grid order (eight destinations, then "copy").
    QList<QAbstractButton*> tiles() const { return m_tiles; }
    QAbstractButton* moreOptions() const { return m_moreOptions; }
    KitLabel* statusLabel() const { return m_status; }
    QWidget* icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QuillvoiceShareButton& m_button;
    QList<QAbstractButton*> m_tiles;
    QWidget* m_icon = nullptr;
    QAbstractButton* m_moreOptions;
    KitLabel* m_status;
};
