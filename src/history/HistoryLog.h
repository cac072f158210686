#pragma once

#include <QLoggingCategory>

// Diagnostics of the history page and of file transcription.
Q_DECLARE_LOGGING_CATEGORY(lcHistory)
