#pragma once

#include <QLoggingCategory>

// The log category of the capture area: "qv.capture".
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
