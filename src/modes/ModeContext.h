#pragma once

#include <QFuture>
#include <QString>

#include <functional>

// What decides the mode of a dictation: the name of the application in front and, when it is a
// browser, the address of its front tab (empty when there is none).
struct ModeContext {
    QString app;
    QString website;

    bool operator==(const ModeContext& other) const = default;
};

// Reads the context of this moment; the result may arrive later, from another thread.
using ModeContextSource = std::function<QFuture<ModeContext>()>;
