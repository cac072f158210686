#pragma once

// The named audio source a transcription is made for: the user's microphone or the system's
// output (recordings and imported files).
enum class SpeechAudioSource {
    microphone,
    system,
};
