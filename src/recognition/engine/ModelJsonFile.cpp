#include "recognition/engine/ModelJsonFile.h"

#include "recognition/engine/SpeechRecognizerError.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace parakeet {

QJsonObject ModelJsonFile::read(const QString& path)
{
    using Kind = SpeechRecognizerError::Kind;
    // A model's JSON files hold a few hundred kilobytes; a FIFO, a device or a huge file in their
    // place is refused before it can block the load or take the memory.
    constexpr qint64 byteLimit = qint64(16) << 20;
    const QFileInfo info(path);
    if (!info.exists())
        throw SpeechRecognizerError(Kind::modelFileMissing, path);
    if (!info.isFile() || info.size() > byteLimit)
        throw SpeechRecognizerError(Kind::modelFileUnreadable, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpeechRecognizerError(Kind::modelFileUnreadable, path);
    // Asked for by the size found (QIODevice::read sets aside all it is asked for), and one byte
    // more, so a file that grew since it was looked at is refused rather than read in part.
    const QByteArray bytes = file.read(info.size() + 1);
    if (bytes.size() > info.size() || file.error() != QFileDevice::NoError)
        throw SpeechRecognizerError(Kind::modelFileUnreadable, path);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw SpeechRecognizerError(Kind::modelFileDamaged, path);
    return document.object();
}

} // namespace parakeet
