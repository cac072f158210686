#pragma once

#include <QLoggingCategory>

// The log category of the platform layers: "qv.platform".
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
