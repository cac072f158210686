#pragma once

// Why a paste at the cursor did not happen.
enum class ClipboardError {
    // Synthetic keys cannot be sent in this session (no X server, no XTest).
    accessibilityPermissionDenied,
    // The key events could not be made.
    pasteOperationFailed,
};
