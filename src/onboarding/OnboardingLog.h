#pragma once

#include <QLoggingCategory>

// The log category of onboarding and the first run: "qv.onboarding".
Q_DECLARE_LOGGING_CATEGORY(lcOnboarding)
