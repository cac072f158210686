#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// One alert of the dictation: its title, its message, its style and its buttons (first button
// first). The presenter answers the index of the button chosen.
struct DictationAlert {
    enum class Style { warning, informational };

    QString title;
    QString message;
    Style style = Style::warning;
    QStringList buttons{QStringLiteral("OK")};
};

// Shows the dictation's alerts. The application's presenter shows a window that does not block
// the event loop; tests record the alerts and answer for the user.
class DictationAlertPresenter {
public:
    virtual ~DictationAlertPresenter();
    virtual QCoro::Task<int> present(DictationAlert alert) = 0;
};
