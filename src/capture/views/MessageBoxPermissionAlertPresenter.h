#pragma once

#include "capture/PermissionAlert.h"
#include "ui/kit/AlertWindows.h"

class QWidget;

// Shows a guidance alert as a modal message box with its two buttons. Those still open when the
// presenter ends go with it.
class MessageBoxPermissionAlertPresenter final : public PermissionAlertPresenter {
public:
    explicit MessageBoxPermissionAlertPresenter(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    QCoro::Task<bool> present(PermissionAlert alert) override;

private:
    QWidget* m_parent;
    AlertWindows m_windows;
};
