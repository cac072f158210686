#include "recognition/engine/ModelJsonFile.h"

#include "recognition/engine/SpeechRecognizerError.h"

#include <QFile>
#include <QJsonDocument>

namespace parakeet {

QJsonObject ModelJsonFile::read(const QString& path)
{
    using Kind = SpeechRecognizerError::Kind;
    QFile file(path);
    if (!file.exists())
        throw SpeechRecognizerError(Kind::modelFileMissing, path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpeechRecognizerError(Kind::modelFileUnreadable, path);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw SpeechRecognizerError(Kind::modelFileDamaged, path);
    return document.object();
}

} // namespace parakeet
