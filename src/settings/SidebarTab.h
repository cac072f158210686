#pragma once

#include <QMetaType>

// The pages of the main window, in sidebar order. "NavigateToTab" carries one as its object.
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
