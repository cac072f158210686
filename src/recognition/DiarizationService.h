#pragma once

#include <QString>
#include <QStringList>

// The speaker labels of a transcript ("Speaker 1", "Speaker 12", …), read from the text itself.
class DiarizationService {
public:
    // The distinct labels in order of first appearance. Callable from any thread.
    static QStringList speakerLabels(const QString& transcript);
};
