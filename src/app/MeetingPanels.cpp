#include "app/MeetingPanels.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>

namespace meetingpanels {

std::optional<QString> chooseSaveLocation(const QString& name, const QString& nameFilter)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), QDir(folder).filePath(name), nameFilter);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> chooseOpenFile(const QString& title, const QString& nameFilter)
{
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), nameFilter);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QByteArray> encodePng(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0)
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace meetingpanels
