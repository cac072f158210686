#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The texts of the AI tidy-up of a file transcription: how a transcript is cut into chunks of
// whole paragraphs, the instruction lines that name speakers, and the prompt of each chunk.
namespace TranscriptTidyUp {

inline constexpr int chunkWordLimit = 1500;

// Paragraphs are separated by "\n\n"; words by blanks only. A paragraph is never split, and a
// chunk is closed before a paragraph that would take it over `maxWords`. At least one chunk.
QStringList splitIntoChunks(const QString& text, int maxWords = chunkWordLimit);

// One line `- Replace "<label>" with "<name>"` per mapping whose name is not blank (blanks and
// tabs), with the name as typed, in the order given.
QString speakerInstructions(const QList<QPair<QString, QString>>& speakerNames);

// The prompt for chunk `part` (from 1) of `partCount`.
QString prompt(const QString& chunk, int part, int partCount, bool hasSpeakers, const QString& speakerInstructions);

} // namespace TranscriptTidyUp
