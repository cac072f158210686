#pragma once

// The welcome screen's main button.
enum class WelcomeButtonState {
    ready, // no request of the button is running (initial)
    requesting, // a permission request of the button is running
    partial, // part of the type; no step sets it
    complete, // every requirement is met and the timed completion is pending
};
