#pragma once

#include <QStringList>

// The settings are first read before the log exists (the terms are asked for with them), so what
// UserDefaults said about a settings file it moved aside, or could not, only reached standard
// error then. The messages are kept for this process until taken, for the log once it runs.
namespace SettingsFileReports {

// The messages said since the last call, oldest first; empties the list.
QStringList take();

} // namespace SettingsFileReports
