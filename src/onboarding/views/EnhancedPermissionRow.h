#pragma once

#include "onboarding/PermissionStatus.h"
#include "onboarding/views/EnhancedRowCard.h"

class StatusBadge;

// A welcome-screen card that shows where one permission stands: neutral while pending, the
// accent colour with a spinner while requested, then green, red or orange with the status's
// symbol. Display only.
class EnhancedPermissionRow : public EnhancedRowCard {
    Q_OBJECT

public:
    EnhancedPermissionRow(const QString& icon, const QString& title, const QString& description, PermissionStatus status,
                          QWidget* parent = nullptr);

    PermissionStatus status() const { return m_status; }
    void setStatus(PermissionStatus status);
    const StatusBadge* badge() const { return m_badge; }

protected:
    Look look(Appearance appearance) const override;

private:
    void updateBadge();

    PermissionStatus m_status;
    StatusBadge* m_badge;
};
