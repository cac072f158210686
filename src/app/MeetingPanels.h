#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The desktop's file panels and image decoding, as the meeting controller asks for them.
namespace meetingpanels {

// A modal save panel over the active window, in the Documents folder, suggesting `name`.
std::optional<QString> chooseSaveLocation(const QString& name, const QString& nameFilter);
// A modal open panel for one existing file.
std::optional<QString> chooseOpenFile(const QString& title, const QString& nameFilter);
// The image in the file encoded as PNG; nothing when it cannot be read as an image.
std::optional<QByteArray> encodePng(const QString& path);

} // namespace meetingpanels
