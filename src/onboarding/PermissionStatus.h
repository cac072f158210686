#pragma once

// Where one permission stands on the welcome screen.
enum class PermissionStatus {
    pending, // not yet asked (initial)
    requesting, // the screen's request is running
    granted,
    denied, // microphone only: no input device to record from
    requiresManualSetup, // accessibility only: the request ended without the accessibility bus
};
