#pragma once

#include <QString>

// The tray menu's "Last Transcription" item: the text on one line, cut after 60 characters as
// the user sees them (a letter with its accents, an emoji with its modifiers count as one).
class LastTranscriptionText {
public:
    static constexpr int maximumCharacters = 60;

    // "Last Transcription: " and the shortened text.
    static QString menuTitle(const QString& text);
    // Line breaks become spaces; 61 or more characters keep their first 60 and "…".
    static QString shortened(const QString& text);
};
