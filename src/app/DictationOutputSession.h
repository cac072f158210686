#pragma once

// The identity of the current dictation's output. Every recording start that goes ahead takes the
// next generation and clears both flags; the processing of a recording remembers the generation
// it began with and delivers nothing once the generation has moved on or the dictation was
// cancelled.
struct DictationOutputSession {
    int generation = 0;
    // The user cancelled this dictation; its result must not be delivered.
    bool isCancelled = false;
    // The processing watchdog fired for this dictation.
    bool isProcessingSlow = false;
};
