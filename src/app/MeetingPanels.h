#pragma once

#include <QByteArray>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include "meeting/controller/MeetingSessionController.h"

#include <optional>

// The desktop's file panels and image decoding, as the meeting controller asks for them.
namespace meetingpanels {

// A modal save panel over the active window, in the Documents folder, suggesting `name`. A name
// typed without an extension gets the one of the filter ("notes" becomes "notes.md" for
// "Markdown (*.md)"), before the panel asks whether to replace an existing file.
std::optional<QString> chooseSaveLocation(const QString& name, const QString& nameFilter);
// A modal open panel for one existing file.
std::optional<QString> chooseOpenFile(const QString& title, const QString& nameFilter);
// The image in the file encoded as PNG. Its size is read from the file's header first: an image
// of more than 64 megapixels is refused as too large before any pixel is decoded.
MeetingSessionController::EncodedImage encodePng(const QString& path);
// The suffixes of the image files a logo may be chosen from: PNG, JPEG and TIFF, and HEIC when an
// installed image plugin reads it.
QStringList logoImageSuffixes();
// The size an image file declares in its header, without decoding it; nothing when unreadable.
std::optional<QSize> imageSize(const QString& path);
// The installed font families.
QSet<QString> fontFamilies();
inline constexpr qint64 largestImagePixels = 64'000'000;

} // namespace meetingpanels
