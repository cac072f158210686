/*
 * Defines the onboarding log category that the header declares.
 */
#include "onboarding/OnboardingLog.h"

Q_LOGGING_CATEGORY(lcOnboarding, "qv.onboarding")
