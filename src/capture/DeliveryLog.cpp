/*
 * Defines the qv.delivery logging category that delivery code writes to.
 */
#include "capture/DeliveryLog.h"

Q_LOGGING_CATEGORY(lcDelivery, "qv.delivery")
