// The plain Qt controls under the kit's style, in both appearances: the parts that tell a
// control's state are drawn in the accent, as the kit's own controls are, and the controls keep
// the sizes the desktop's style gives them.
#include "ScreenRender.h"
#include "TestSupport.h"

#include "ui/NamedColor.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitControlStyle.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// One control to test: make builds it under the given parent, and where picks the pixel that must
// show the accent.
struct Case {
    const char* what;
    std::function<QWidget*(QWidget*)> make;
    // Where, in the control, the accent must show.
    std::function<QPoint(QWidget*)> where;
};

TEST(KitControlStyle, StatePartsInTheAccentAtTheDesktopStylesSizes)
{
    const Case cases[] = {
        {"a ticked check box",
         [](QWidget* parent) {
             auto* box = new QCheckBox(QStringLiteral("I have informed participants"), parent);
             box->setChecked(true);
             return box;
         },
         [](QWidget* box) {
             QStyleOptionButton option;
             option.initFrom(box);
             // The sample sits 3 pixels left of and 3 below the centre of the indicator as the
             // control's current style lays it out; an indicator centred at (8, 10) is sampled at
             // (5, 13).
             return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center() + QPoint(-3, 3);
         }},
        {"the default push button",
         [](QWidget* parent) {
             auto* button = new QPushButton(QStringLiteral("Done"), parent);
             button->setDefault(true);
             return button;
         },
         [](QWidget* button) { return QPoint(4, button->height() / 2); }},
        {"a slider's track up to its knob",
         [](QWidget* parent) {
             auto* slider = new QSlider(Qt::Horizontal, parent);
             slider->setRange(0, 100);
             slider->setValue(80);
             slider->setFixedWidth(200);
             return slider;
         },
         [](QWidget* slider) { return QPoint(slider->width() / 4, slider->height() / 2); }},
    };
    // One kit style over Fusion serves every control; it outlives each window, which is created
    // and destroyed inside the loops.
    KitControlStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const Case& c : cases) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            QWidget window;
            window.setAutoFillBackground(true);
            KitAppearance::apply(&window, appearance);
            auto* layout = new QVBoxLayout(&window);
            QWidget* control = c.make(&window);
            layout->addWidget(control);
            // The size hint is taken under the application style before the kit style is set, so
            // the check after it compares both styles' sizes for the same control.
            const QSize desktopSize = control->sizeHint();
            control->setStyle(&style);
            EXPECT_EQ(control->sizeHint(), desktopSize) << c.what;
            window.resize(320, 80);
            // Showing the window and processing events lets the control be laid out and painted
            // before it is grabbed.
            window.show();
            testsupport::processEvents();
            const QImage picture = control->grab().toImage();
            const QColor accent = NamedColor::accent().resolve(appearance);
            const QColor shown = picture.pixelColor(c.where(control));
            // A ratio near 1 means two colours are almost the same, so below 1.15 the sampled
            // pixel must nearly match the accent.
            EXPECT_LT(screenrender::contrast(shown, accent), 1.15)
                << c.what << (appearance == Appearance::dark ? " (dark): " : " (light): ") << shown.name().toStdString();
            // Hands the control back to the application style before its parent window is
            // destroyed at the end of the iteration.
            control->setStyle(nullptr);
        }
    }
}

// A combo box is an outlined field: a visible edge against the window and the field colour on
// its face.
TEST(KitControlStyle, ComboBoxesAreOutlinedFields)
{
    KitControlStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget window;
        window.setAutoFillBackground(true);
        KitAppearance::apply(&window, appearance);
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QComboBox(&window);
        box->addItems({QStringLiteral("Transcripts"), QStringLiteral("Recordings")});
        box->setStyle(&style);
        layout->addWidget(box);
        window.resize(320, 80);
        window.show();
        testsupport::processEvents();
        const QImage picture = window.grab().toImage();
        const QPoint topLeft = box->mapTo(&window, QPoint());
        // (2, 2) lies in the window's margin, outside the box, so it samples the window's own
        // ground.
        const QColor ground = picture.pixelColor(2, 2);
        // The edge is the box's top row at its middle; the face is sampled 3 pixels below, inside
        // the outline.
        const QColor edge = picture.pixelColor(topLeft + QPoint(box->width() / 2, 0));
        const QColor face = picture.pixelColor(topLeft + QPoint(box->width() / 2, 3));
        EXPECT_GE(screenrender::contrast(edge, ground), 1.5) << (appearance == Appearance::dark ? "dark" : "light");
        // rgb() always reports full alpha, so only red, green and blue are compared.
        EXPECT_EQ(face.rgb(), box->palette().color(QPalette::Base).rgb()) << (appearance == Appearance::dark ? "dark" : "light");
        box->setStyle(nullptr);
    }
}

} // namespace
