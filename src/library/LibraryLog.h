#pragma once

#include <QLoggingCategory>

// The log category of tags, dictionary and vocabulary: "qv.library".
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
