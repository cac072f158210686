#pragma once

#include "navigation/SidebarTab.h"
#include "ui/shell/QuillvoiceDestination.h"

#include <QHash>

#include <functional>

class ContentView;
class QWidget;

// What the main window shows for each destination: a factory per destination that builds its page
// afresh on every visit (the shell deletes the previous page with its state), and the pages of the
// legacy sheet (tasks, help). A destination without a factory shows an empty page that says it is
// not available yet. The composition root fills this in; each screen adds its own line there:
//
//     pages.setPage(QuillvoiceDestination::history, [&services](ContentView&) {
//         return new TranscriptionHistoryView(services.transcriptionManager());
//     });
//
// The factory gets the shell, so a page can move it (shell.select(...)) or tell it about itself
// (shell.setMeetingWorkspaceOpen(...)).
class ShellPages {
public:
    using Factory = std::function<QWidget*(ContentView& shell)>;

    void setPage(QuillvoiceDestination destination, Factory factory) { m_pages.insert(destination, std::move(factory)); }
    void setLegacyPage(SidebarTab tab, Factory factory) { m_legacyPages.insert(tab, std::move(factory)); }
    // The toolbar's share button (with its own popover); none leaves the place empty.
    void setShareButton(std::function<QWidget*(QWidget* parent)> factory) { m_shareButton = std::move(factory); }

    Factory page(QuillvoiceDestination destination) const { return m_pages.value(destination); }
    Factory legacyPage(SidebarTab tab) const { return m_legacyPages.value(tab); }
    const std::function<QWidget*(QWidget*)>& shareButton() const { return m_shareButton; }

private:
    QHash<QuillvoiceDestination, Factory> m_pages;
    QHash<SidebarTab, Factory> m_legacyPages;
    std::function<QWidget*(QWidget*)> m_shareButton;
};
