#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The pages of the main window's older navigation, in their order. "NavigateToTab" carries one
// as its object; the tab has no text form and is never stored.
enum class SidebarTab {
    activity,
    notesV4,
    tasks,
    tools,
    transcribe,
    history,
    localTranscription,
    help,
};

// Every tab, in order.
inline QList<SidebarTab> allSidebarTabs()
{
    return {SidebarTab::activity, SidebarTab::notesV4, SidebarTab::tasks,           SidebarTab::tools,
            SidebarTab::transcribe, SidebarTab::history, SidebarTab::localTranscription, SidebarTab::help};
}

// The title under which the main window shows a tab.
inline QString sidebarTabTitle(SidebarTab tab)
{
    switch (tab) {
    case SidebarTab::activity: return QStringLiteral("Activity");
    case SidebarTab::notesV4: return QStringLiteral("Notes");
    case SidebarTab::tasks: return QStringLiteral("Tasks");
    case SidebarTab::tools: return QStringLiteral("Tools");
    case SidebarTab::transcribe: return QStringLiteral("Import");
    case SidebarTab::history: return QStringLiteral("History");
    case SidebarTab::localTranscription: return QStringLiteral("Settings");
    case SidebarTab::help: return QStringLiteral("Hub");
    }
    return QString();
}

// The symbol name shown with a tab.
inline QString sidebarTabSymbol(SidebarTab tab)
{
    switch (tab) {
    case SidebarTab::activity: return QStringLiteral("chart.bar.xaxis.ascending");
    case SidebarTab::notesV4: return QStringLiteral("note.text");
    case SidebarTab::tasks: return QStringLiteral("checklist");
    case SidebarTab::tools: return QStringLiteral("sparkles.rectangle.stack");
    case SidebarTab::transcribe: return QStringLiteral("arrow.up.circle");
    case SidebarTab::history: return QStringLiteral("clock.arrow.circlepath");
    case SidebarTab::localTranscription: return QStringLiteral("slider.horizontal.3");
    case SidebarTab::help: return QStringLiteral("square.grid.2x2");
    }
    return QString();
}
