#pragma once

#include "app/DictationAlert.h"
#include "ui/kit/AlertWindows.h"

// The dictation's alerts as message boxes that block the application's windows but not its
// event loop, so a dictation goes on while one is open. Those still open when the presenter ends
// go with it.
class MessageBoxDictationAlertPresenter final : public DictationAlertPresenter {
public:
    QCoro::Task<int> present(DictationAlert alert) override;

private:
    AlertWindows m_windows;
};
