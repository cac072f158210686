#pragma once

#include <QLoggingCategory>

// The log category of the AI provider and tool settings: "qv.providers".
Q_DECLARE_LOGGING_CATEGORY(lcProviders)
