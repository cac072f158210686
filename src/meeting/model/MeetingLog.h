#pragma once

#include <QLoggingCategory>

// The log category of the meeting records, library and documents: "qv.meeting".
Q_DECLARE_LOGGING_CATEGORY(lcMeeting)
