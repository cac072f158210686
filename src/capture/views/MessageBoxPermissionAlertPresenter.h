#pragma once

#include "capture/PermissionAlert.h"

class QWidget;

// Shows a guidance alert as a modal message box with its two buttons.
class MessageBoxPermissionAlertPresenter final : public PermissionAlertPresenter {
public:
    explicit MessageBoxPermissionAlertPresenter(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    QCoro::Task<bool> present(PermissionAlert alert) override;

private:
    QWidget* m_parent;
};
