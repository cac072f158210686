/*
 * Defines the lcMeeting logging category declared in MeetingLog.h.
 */
#include "meeting/model/MeetingLog.h"

Q_LOGGING_CATEGORY(lcMeeting, "qv.meeting")
