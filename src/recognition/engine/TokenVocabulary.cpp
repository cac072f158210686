/*
 * Loads the vocabulary from a JSON object that maps decimal id strings to pieces. It checks the
 * count and that each id 0...expectedSize-1 maps to a string. It turns pieces into text by
 * replacing the word-start mark with a space.
 */
#include "recognition/engine/TokenVocabulary.h"

#include "recognition/engine/ModelJsonFile.h"
#include "recognition/engine/SpeechRecognizerError.h"

namespace parakeet {

namespace {

const QChar wordStart(0x2581);

}

TokenVocabulary TokenVocabulary::read(const QString& path, int expectedSize)
{
    using Kind = SpeechRecognizerError::Kind;
    const QJsonObject entries = ModelJsonFile::read(path);
    // The count is checked first; with it equal and every id 0...expectedSize-1 found, the object
    // holds no other keys.
    if (entries.size() != expectedSize) {
        throw SpeechRecognizerError(Kind::unsupportedModel,
            QStringLiteral("%1 has %2 pieces, the model %3").arg(path).arg(entries.size()).arg(expectedSize));
    }
    QStringList pieces;
    pieces.reserve(expectedSize);
    for (int id = 0; id < expectedSize; ++id) {
        // Keys are looked up in plain decimal form, so a key written "01" is not found and id 1
        // counts as missing.
        const QJsonValue piece = entries.value(QString::number(id));
        if (!piece.isString())
            throw SpeechRecognizerError(Kind::modelFileDamaged, QStringLiteral("%1: no piece %2").arg(path).arg(id));
        pieces << piece.toString();
    }
    return TokenVocabulary(std::move(pieces));
}

TokenVocabulary::TokenVocabulary(QStringList pieces)
    : m_pieces(std::move(pieces))
{
}

QString TokenVocabulary::displayPiece(int id) const
{
    QString text = piece(id);
    text.replace(wordStart, QLatin1Char(' '));
    return text;
}

QString TokenVocabulary::text(const std::vector<int>& ids) const
{
    QString joined;
    for (const int id : ids)
        joined += piece(id);
    // Replacing after joining gives the same text as replacing per piece.
    joined.replace(wordStart, QLatin1Char(' '));
    // trimmed drops the space of the first word start: "▁hel", "lo" gives " hello" and then
    // "hello".
    return joined.trimmed();
}

} // namespace parakeet
