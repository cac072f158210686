/*
 * Checks the image encoding and save dialog of meetingpanels. encodePng must turn readable PNG,
 * JPEG and TIFF files into PNG bytes of the same size, refuse text and missing files without
 * flagging them as too large, and refuse a PNG whose header declares huge dimensions with tooLarge
 * set. The helpers build that PNG by hand: chunk frames data as length, type, data and CRC, and
 * crc32 computes the standard CRC-32 over type and data. The save test drives the real modal
 * QFileDialog from a zero-interval timer, since chooseSaveLocation does not return until the
 * dialog is accepted.
 */
#include "TestSupport.h"

#include "app/MeetingPanels.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

quint32 crc32(const QByteArray& bytes)
{
    // Bitwise CRC-32 with the reflected polynomial: starts from all ones and is inverted at the
    // end.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    // The length is big-endian and counts the data alone; the CRC below covers type and data but
    // not the length.
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(type + data), crc.data());
    return out + type + data + crc;
}

// A PNG whose header claims 100,000 × 100,000 pixels of colour and holds almost no data.
QByteArray bombPng()
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(100000, header.data());
    qToBigEndian<quint32>(100000, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    // Signature, header, a few bytes of image data, then the end chunk; the declared 100,000 ×
    // 100,000 RGB at 8 bits per channel would be 30,000,000,000 bytes once decoded.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

} // namespace

TEST(MeetingPanels, ReadableImagesBecomePngAndOthersAreRefused)
{
    testsupport::TempFolder folder;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (const char* format : {"PNG", "JPEG", "TIFF"}) {
        const QString path = folder.filePath(QStringLiteral("logo.") + QString::fromLatin1(format).toLower());
        ASSERT_TRUE(picture.save(path, format)) << format;
        const MeetingSessionController::EncodedImage encoded = meetingpanels::encodePng(path);
        // Each saved format must come back as PNG bytes that decode to the same 40 × 20 picture.
        ASSERT_TRUE(encoded.png) << format;
        EXPECT_TRUE(encoded.png->startsWith("\x89PNG"));
        EXPECT_EQ(QImage::fromData(*encoded.png, "PNG").size(), QSize(40, 20)) << format;
    }
    EXPECT_TRUE(meetingpanels::logoImageSuffixes().contains(QStringLiteral("tiff")));

    // A .png name over plain text: refused, but not reported as too large.
    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    EXPECT_FALSE(meetingpanels::encodePng(text).png);
    EXPECT_FALSE(meetingpanels::encodePng(text).tooLarge);
    EXPECT_FALSE(meetingpanels::encodePng(folder.filePath(QStringLiteral("missing.png"))).png);

    // Refused from its header, before any pixel is decoded.
    const QString bomb = folder.filePath(QStringLiteral("bomb.png"));
    QFile bombFile(bomb);
    ASSERT_TRUE(bombFile.open(QIODevice::WriteOnly));
    bombFile.write(bombPng());
    bombFile.close();
    const MeetingSessionController::EncodedImage refused = meetingpanels::encodePng(bomb);
    EXPECT_TRUE(refused.tooLarge);
    EXPECT_FALSE(refused.png);
}

TEST(MeetingPanels, ANameTypedWithoutExtensionGetsTheFiltersOne)
{
    testsupport::TempFolder folder;
    struct Case {
        const char* typed;
        const char* filter;
        const char* saved;
    };
    // A name without an extension takes the filter's, so notes with *.md gives notes.md; a typed
    // extension is kept, and a * filter adds nothing.
    const QList<Case> cases{{"notes", "Markdown (*.md)", "notes.md"},
                            {"notes.txt", "Markdown (*.md)", "notes.txt"},
                            {"take-1", "Audio (*)", "take-1"}};
    for (const Case& c : cases) {
        // Types the name into the panel once it is up, as a user would, and saves.
        QTimer typing;
        typing.setInterval(0);
        QObject::connect(&typing, &QTimer::timeout, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel)
                return;
            typing.stop();
            // Relies on the name field of Qt's widget-based file dialog having the object name
            // fileNameEdit.
            panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
            QMetaObject::invokeMethod(panel, "accept");
        });
        typing.start();
        const std::optional<QString> chosen = meetingpanels::chooseSaveLocation(folder.filePath(QStringLiteral("Meeting-notes.md")),
                                                                                 QString::fromUtf8(c.filter));
        ASSERT_TRUE(chosen) << c.typed;
        EXPECT_EQ(*chosen, folder.filePath(QString::fromUtf8(c.saved))) << c.typed;
    }
}
