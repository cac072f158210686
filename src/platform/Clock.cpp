/*
 * Supplies the wall clock; each call of the returned function reads the current local date and
 * time.
 */
#include "platform/Clock.h"

Clock systemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}
