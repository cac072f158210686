#pragma once

#include <QLoggingCategory>

// The log category of the text processing: "qv.processing".
Q_DECLARE_LOGGING_CATEGORY(lcProcessing)
