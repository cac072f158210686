#pragma once

#include <QLoggingCategory>

// Diagnostics of speech recognition, model download and media normalisation.
Q_DECLARE_LOGGING_CATEGORY(lcRecognition)
