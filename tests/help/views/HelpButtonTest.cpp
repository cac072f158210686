// The help page's text buttons hold all of their text's ink, also when the desktop's font hooks or
// slants the first or last glyph beyond its box.
#include "help/views/HelpWidgets.h"
#include "ui/AppTheme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

// The sum of the alpha of every pixel: the text's ink, wherever it was placed.
double inkOfImage(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(line[x]);
    }
    return sum;
}

double inkOfTextAlone(const QString& text, const QFont& font)
{
    QImage image(200, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(60, 40), text);
    painter.end();
    return inkOfImage(image);
}

double inkOfButton(HelpButton& button)
{
    button.resize(button.sizeHint());
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return inkOfImage(image);
}

class SlantedApplicationFont {
public:
    explicit SlantedApplicationFont(bool slanted)
        : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        font.setItalic(slanted);
        QApplication::setFont(font);
    }
    ~SlantedApplicationFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

} // namespace

TEST(HelpButton, HoldsAllOfItsTextsInkInAnyFont)
{
    struct Case {
        const char* text;
        bool slanted;
    };
    // A slanted last "f" reaches right of its box, a "j" hooks left of its own.
    for (const Case& c : {Case{"ffmpeg.org/releases", false}, Case{"ffmpeg.org/releases", true}, Case{"off", true},
                          Case{"jolt", false}, Case{"jolt", true}}) {
        SCOPED_TRACE(std::string(c.text) + (c.slanted ? " slanted" : " upright"));
        const SlantedApplicationFont font(c.slanted);
        HelpButton button(QString::fromLatin1(c.text), HelpButton::Look::plain, QStringLiteral("helpButton"));
        const double alone = inkOfTextAlone(button.text(), AppTheme::font(13));
        ASSERT_GT(alone, 0);
        // Glyphs land on whole pixels here, so a text drawn whole holds exactly the ink of the text
        // alone; a glyph cut by a pixel column loses 0.4 % of it or more.
        EXPECT_NEAR(inkOfButton(button) / alone, 1.0, 0.002);
    }
}
