#pragma once

// The default speech model as the welcome screen knows it.
enum class ModelDownloadStatus {
    pending, // not found installed, no download running (initial)
    downloading,
    completed,
    failed,
};
