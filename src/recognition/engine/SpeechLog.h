#pragma once

#include <QLoggingCategory>

// The speech engine's log category, "qv.speech".
Q_DECLARE_LOGGING_CATEGORY(lcSpeech)
