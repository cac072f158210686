/*
 * Holds one model download's phase as a kind plus the progress or error that only some kinds use;
 * the factories fill the unused fields with zero or nothing, and idle is the default-constructed
 * state.
 */
#pragma once

#include "recognition/ModelDownloadError.h"

#include <optional>

// The state of one model's download.
struct DownloadState {
    enum class Kind { downloading, failed, idle, processing, completed };

    Kind kind = Kind::idle;
    double progress = 0; // downloading: the fraction written
    std::optional<ModelDownloadError> error; // failed: why

    static DownloadState downloading(double progress) { return {Kind::downloading, progress, std::nullopt}; }
    static DownloadState failed(const ModelDownloadError& error) { return {Kind::failed, 0, error}; }
    static DownloadState processing() { return {Kind::processing, 0, std::nullopt}; }
    static DownloadState completed() { return {Kind::completed, 0, std::nullopt}; }

    // Compares all three fields, so two downloading states with different fractions are unequal.
    bool operator==(const DownloadState&) const = default;
};
