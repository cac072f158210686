#pragma once

#include "app/DictationAlert.h"

// The dictation's alerts as message boxes that block the application's windows but not its
// event loop, so a dictation goes on while one is open.
class MessageBoxDictationAlertPresenter final : public DictationAlertPresenter {
public:
    QCoro::Task<int> present(DictationAlert alert) override;
};
