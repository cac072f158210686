#pragma once

#include "modes/Mode.h"

#include <QString>

#include <qcoro/qcorotask.h>

class ModeSelectionCoordinator;
class TasksAPI;
class UserDefaults;

// The last stage of the post-processing: when the styles switch is on and a mode applies (the
// manual override, else the application in front, else the browser address), the text is
// rewritten with the mode's prompt through the edit request. Never fails outward: on every
// failure the text comes back as it was.
class ModeProcessingService {
public:
    ModeProcessingService(UserDefaults& defaults, ModeSelectionCoordinator& selection, TasksAPI& edits);

    static ModeProcessingService& shared();

    QCoro::Task<QString> processText(QString text);
    // The rewritten text; the given one when the prompt is empty or the rewrite fails.
    QCoro::Task<QString> processTextWithMode(QString text, Mode mode);
    // Throws what the edit request throws.
    QCoro::Task<QString> rewriteText(QString text, Mode mode);

    // The instruction the edit request gets for `prompt`.
    static QString instructionFor(const QString& prompt);

private:
    UserDefaults& m_defaults;
    ModeSelectionCoordinator& m_selection;
    TasksAPI& m_edits;
};
