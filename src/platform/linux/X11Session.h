#pragma once

#include <QString>

#include <optional>

struct _XDisplay;
struct xcb_connection_t;

// The X server this application's windows live on, reached through Qt's own connection.
namespace X11Session {

// Nothing when the application does not run on X11 (another windowing system, or no display).
_XDisplay* display();
xcb_connection_t* connection();
unsigned int rootWindow();

// Empty on X11; otherwise a sentence for the user naming what does not work and why. `feature`
// completes "… need an X11 session", e.g. "Global shortcuts".
QString unavailableReason(const QString& feature);

} // namespace X11Session
