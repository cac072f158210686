#pragma once

#include <QLoggingCategory>

// The log category of the dictation coordinator and its helpers: "qv.dictation".
Q_DECLARE_LOGGING_CATEGORY(lcDictation)
