#include "TestSupport.h"

#include "app/MeetingPanels.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

TEST(MeetingPanels, AnyReadableImageBecomesPngAndAnythingElseNothing)
{
    testsupport::TempFolder folder;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString jpeg = folder.filePath(QStringLiteral("logo.jpg"));
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));

    const std::optional<QByteArray> png = meetingpanels::encodePng(jpeg);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(40, 20));

    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    EXPECT_FALSE(meetingpanels::encodePng(text));
    EXPECT_FALSE(meetingpanels::encodePng(folder.filePath(QStringLiteral("missing.png"))));
}
