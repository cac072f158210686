/*
 * Defines the interface's virtual destructor out of line.
 */
#include "platform/OneShotTimer.h"

OneShotTimer::~OneShotTimer() = default;
