#pragma once

#include "appcore/LicenceDocument.h"

#include <QString>

#include <functional>

class UserDefaults;

// The terms step that runs before anything else of the application: it returns when the current
// terms are accepted (now or earlier) and otherwise says how the process ends.
class LicenceBootstrap {
public:
    // What the step needs of the screen. The default asks with the terms window and reports an
    // unreadable text with a critical alert.
    struct Prompt {
        // Shows the terms; true when the user chose Agree.
        std::function<bool(const LicenceDocument&)> askForAcceptance;
        // Tells the user the terms text cannot be read.
        std::function<void(const QString& detail)> reportUnavailable;
    };

    struct Outcome {
        bool proceed = true;
        int exitCode = 0;
    };

    static Prompt windowPrompt();

    // Inside a test host the step is skipped unless the full application was asked for. A
    // declined terms window ends with status 0; a missing, unreadable or blank terms text ends
    // with status 1 after the alert, since the installation is broken.
    static Outcome run(const QString& resourcesFolder, UserDefaults& defaults, bool testHost, bool fullAppInTests, const Prompt& prompt);
};
