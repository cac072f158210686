#pragma once

#include <QLoggingCategory>

// The log category of the application-wide services (updates, terms, login item, usage
// reports): "qv.appcore".
Q_DECLARE_LOGGING_CATEGORY(lcAppCore)
