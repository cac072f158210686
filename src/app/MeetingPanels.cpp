/*
 * Wraps Qt's file dialogs and image reader for the meeting controller. The save and open panels
 * return an empty optional when the user cancels. encodePng decodes a file and re-encodes it as
 * PNG bytes, refusing anything over largestImagePixels. The remaining helpers report the image
 * sizes, logo suffixes and font families that the installed Qt can handle.
 */
#include "app/MeetingPanels.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QFontDatabase>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>

namespace meetingpanels {

std::optional<QString> chooseSaveLocation(const QString& name, const QString& nameFilter)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested path is split again into folder and file name, so the panel opens in that
    // folder with the name prefilled; "notes.md" opens in Documents with "notes.md" selected.
    const QFileInfo suggested(QDir(folder).filePath(name));
    QFileDialog dialog(QApplication::activeWindow(), QString(), suggested.absolutePath(), nameFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggested.fileName());
    // Only the first "*.ext" of the filter becomes the default suffix: "Images (*.png *.jpg)"
    // captures "png". A filter without such a pattern sets no suffix.
    static const QRegularExpression extension(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch filterExtension = extension.match(nameFilter);
    if (filterExtension.hasMatch())
        dialog.setDefaultSuffix(filterExtension.captured(1));
    // Cancelling, or accepting with no file or an empty path, gives nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || dialog.selectedFiles().constFirst().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> chooseOpenFile(const QString& title, const QString& nameFilter)
{
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), nameFilter);
    // getOpenFileName returns an empty string on cancel, which becomes nothing here.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

MeetingSessionController::EncodedImage encodePng(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The header's size decides before any pixel is decoded; Qt's own allocation limit backs it up.
    const QSize size = reader.size();
    // An image of 8000×8001 = 64,008,000 pixels exceeds 64,000,000 and is refused here, unread; an
    // invalid header size falls through to decoding.
    if (size.isValid() && qint64(size.width()) * size.height() > largestImagePixels)
        return {std::nullopt, true};
    const QImage image = reader.read();
    // A null or zero-width decode gives a default EncodedImage rather than the too-large pair.
    if (image.isNull() || image.width() <= 0)
        return {};
    // Measured again after decoding, since the header may not have given a valid size.
    if (qint64(image.width()) * image.height() > largestImagePixels)
        return {std::nullopt, true};
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is written into the in-memory buffer backing `png`; a failed open or save gives a
    // default result.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return {png, false};
}

std::optional<QSize> imageSize(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Both tests are needed: a header size alone does not prove the format can be read.
    if (!reader.canRead() || !size.isValid())
        return std::nullopt;
    return size;
}

QSet<QString> fontFamilies()
{
    const QStringList families = QFontDatabase::families();
    // Building a set drops any family listed twice.
    return QSet<QString>(families.begin(), families.end());
}

QStringList logoImageSuffixes()
{
    QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"), QStringLiteral("tiff")};
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    // The first five suffixes are listed whether or not a plugin for them is loaded; HEIC and HEIF
    // are each added only when a plugin reports that format.
    if (readable.contains("heic"))
        suffixes << QStringLiteral("heic");
    if (readable.contains("heif"))
        suffixes << QStringLiteral("heif");
    return suffixes;
}

} // namespace meetingpanels
