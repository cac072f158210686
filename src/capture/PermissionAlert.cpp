/*
 * Builds the two permission alerts, each a new value holding a title, an explanation, confirm and
 * cancel labels, and the settings page to open.
 */
#include "capture/PermissionAlert.h"

PermissionAlert PermissionAlert::microphone()
{
    // The last value chooses the Sound settings page that the confirm choice refers to.
    return {QStringLiteral("Microphone Access Required"),
            QStringLiteral("Quillvoice needs a microphone to record audio for transcription. Please connect a microphone "
                           "and choose it as the input device in your desktop's Sound settings."),
            QStringLiteral("Open System Settings"), QStringLiteral("Cancel"), SettingsLauncher::Page::Sound};
}

PermissionAlert PermissionAlert::accessibility()
{
    // The user must turn on assistive technologies and log in again; the Accessibility page is the
    // one opened.
    return {QStringLiteral("Accessibility Access Required"),
            QStringLiteral("Quillvoice needs accessibility access to paste text at the cursor position. Please turn on "
                           "assistive technologies in your desktop's Accessibility settings, then log out and back in."),
            QStringLiteral("Open System Settings"), QStringLiteral("Cancel"), SettingsLauncher::Page::Accessibility};
}
