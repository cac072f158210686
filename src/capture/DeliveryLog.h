#pragma once

#include <QLoggingCategory>

// Shortcuts, clipboard delivery, selection capture and the recording indicator.
Q_DECLARE_LOGGING_CATEGORY(lcDelivery)
