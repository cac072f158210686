#pragma once

#include <QJsonObject>
#include <QString>

namespace parakeet {

// The JSON files of a model folder (the manifest, the vocabulary).
class ModelJsonFile {
public:
    // The file's top-level object. Throws SpeechRecognizerError: modelFileMissing,
    // modelFileUnreadable, or modelFileDamaged when it is not a JSON object.
    static QJsonObject read(const QString& path);
};

} // namespace parakeet
