#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace parakeet {

// The pieces of the model's vocabulary (parakeet_vocab.json: {"0": "<unk>", ..., "8191": "..."}).
// A piece that begins a word starts with "▁" (U+2581).
class TokenVocabulary {
public:
    // Reads the file and checks that it names exactly the ids 0 ... size-1. Throws
    // SpeechRecognizerError: modelFileMissing, modelFileUnreadable, modelFileDamaged or
    // unsupportedModel (another number of pieces than the model's).
    static TokenVocabulary read(const QString& path, int expectedSize);
    explicit TokenVocabulary(QStringList pieces);

    int size() const { return static_cast<int>(m_pieces.size()); }
    const QString& piece(int id) const { return m_pieces.at(id); }
    // The piece as text: the word-start mark becomes a space.
    QString displayPiece(int id) const;
    // The pieces joined, word-start marks as spaces, trimmed.
    QString text(const std::vector<int>& ids) const;

private:
    QStringList m_pieces;
};

} // namespace parakeet
