/*
 * Drives the kit widgets with Qt Test the way a user would: clicks, key presses, resizes, focus
 * moves and appearance switches. Each test then checks colours, sizes, signals and caret positions
 * against the numbers the kit promises. Every test builds its own widgets or window on the stack,
 * so no state passes from one test to the next. Tests that need keyboard focus or shortcuts first
 * make their window active through activate(). Pixel checks grab a widget into an image and
 * compare sampled pixels, and animation checks step the animation clock with
 * testsupport::advanceAnimations instead of waiting in real time.
 */
#include "TestSupport.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/AppSection.h"
#include "ui/kit/AppTextEditor.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/FormFieldFrame.h"
#include "ui/kit/FormHelpText.h"
#include "ui/kit/FormLabelText.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitScrollBarStyle.h"
#include "ui/kit/LoftDialogChrome.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/LoftTitlebarHeightReader.h"
#include "ui/kit/LoftWindowBackdrop.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"
#include "ui/kit/StyledButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

using testsupport::processEvents;

namespace {

// Keyboard focus and shortcuts need an active window.
void activate(QWidget& window)
{
    // The window must be shown before it can be activated. ASSERT_TRUE inside a void helper
    // returns only from the helper when the wait times out; the calling test is marked failed but
    // keeps running.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// An opaque colour whose alpha is then set as a fraction; for example rgba(18, 18, 18, 0.54) is
// the expected tint of a non-transparent dark backdrop.
QColor rgba(int r, int g, int b, qreal a = 1.0)
{
    QColor c(r, g, b);
    c.setAlphaF(a);
    return c;
}

TEST(KitWidgetsTest, ButtonLooksByStyleStateAndAppearance)
{
    // look(pressed, dark) computes the colours and opacity a state would paint with, without
    // painting. Every state can be checked this way without rendering or hovering.
    StyledButton primary(QStringLiteral("Save"), ButtonStyle::primary);
    // Light: white text on the near-black accent; dark: black on the near-white accent.
    EXPECT_EQ(primary.look(false, false).text, QColor(Qt::white));
    EXPECT_EQ(primary.look(false, false).background, QColor(14, 14, 14));
    EXPECT_EQ(primary.look(false, true).text, QColor(Qt::black));
    EXPECT_EQ(primary.look(false, true).background, QColor(245, 245, 245));
    // A disabled primary swaps its fill and text for the theme's disabled pair. Pressed while
    // disabled, it still dims to 0.8 opacity.
    primary.setLookDisabled(true);
    const StyledButton::Look disabledPressed = primary.look(true, false);
    EXPECT_EQ(disabledPressed.background, AppTheme::disabledFill());
    EXPECT_EQ(disabledPressed.text, AppTheme::disabledText());
    EXPECT_DOUBLE_EQ(disabledPressed.opacity, 0.8);

    StyledButton danger(QStringLiteral("Delete"), ButtonStyle::danger, ButtonSize::small);
    // A disabled danger button keeps its own colours and only fades: to 0.5 at rest and to 0.4
    // when pressed.
    danger.setLookDisabled(true);
    EXPECT_DOUBLE_EQ(danger.look(true, false).opacity, 0.4);
    EXPECT_DOUBLE_EQ(danger.look(false, false).opacity, 0.5);

    // The two outlined styles share one rule: an almost clear fill with alpha near 0.01, within
    // 0.003, and a valid border. Disabling them keeps the border unchanged and greys only the
    // text.
    for (ButtonStyle style : {ButtonStyle::secondary, ButtonStyle::dangerOutline}) {
        StyledButton outlined(QStringLiteral("Cancel"), style);
        const StyledButton::Look rest = outlined.look(false, false);
        EXPECT_NEAR(rest.background.alphaF(), 0.01, 0.003);
        EXPECT_TRUE(rest.border.isValid());
        outlined.setLookDisabled(true);
        EXPECT_EQ(outlined.look(false, false).border, rest.border);
        EXPECT_EQ(outlined.look(false, false).text, AppTheme::disabledText());
    }

    // The small size: caption text, padding 12 by 5.
    StyledButton small(QStringLiteral("Go"), ButtonStyle::primary, ButtonSize::small);
    const QFontMetrics metrics(small.font());
    EXPECT_EQ(small.font().pixelSize(), AppTheme::captionTextSize());
    // The hint is the text's advance plus 12 on each side, and the line height plus 5 above and
    // below. For an advance of 14 px and a line height of 16 px that gives 38 by 26.
    EXPECT_EQ(small.sizeHint(), QSize(metrics.horizontalAdvance(QStringLiteral("Go")) + 24, metrics.height() + 10));
}

TEST(KitWidgetsTest, SwitchFlipsOnlyOnTheSwitchAndRestsFourFromTheEnd)
{
    AccentSwitchToggleStyle* toggle = nullptr;
    // withLabel builds a row holding a KitLabel and the switch, and writes the switch's address
    // through the out-parameter. The unique_ptr owns the row, and the switch goes with it as a
    // child.
    std::unique_ptr<QWidget> row(AccentSwitchToggleStyle::withLabel(QStringLiteral("Launch at login"), &toggle));
    row->resize(300, 30);
    row->show();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Launch at login"));
    auto* label = row->findChild<KitLabel*>();
    // A click on the label's text must not flip the switch; only the switch itself does.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    // Right after the click the knob still sits at the far end, at -8, and springs across to +8
    // within springMs.
    EXPECT_EQ(toggle->knobOffset(), -8.0) << "the knob springs over, not jumps";
    testsupport::advanceAnimations(AccentSwitchToggleStyle::springMs);
    ASSERT_EQ(toggle->knobOffset(), 8.0);
    // (54 - 30) / 2 - 8 = 4 from the track's end.
    EXPECT_EQ((54 - 30) / 2.0 - toggle->knobOffset(), 4.0);
    // The switch takes focus, and Space then flips it back off from the keyboard.
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle->isChecked());
}

TEST(KitWidgetsTest, TextFieldLayoutTextAndCommit)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The arguments are title, the second text and help. With no title, the second text becomes
    // the input's accessible name. std::nullopt leaves out the help row entirely, while an empty
    // QString still builds one.
    auto* untitled = new AppTextField(QString(), QStringLiteral("Search"), std::nullopt);
    auto* withHelp = new AppTextField(QStringLiteral("Name"), QStringLiteral("My list"), QString());
    // Options carry overrides for this one field only; a fixed DynamicColor gives the same red
    // whatever the appearance.
    AppTextField::Options red;
    red.borderWidth = 2;
    red.borderColor = DynamicColor::fixed(Qt::red);
    auto* bordered = new AppTextField(QStringLiteral("Key"), QString(), std::nullopt, red);
    layout->addWidget(untitled);
    layout->addWidget(withHelp);
    layout->addWidget(bordered);
    activate(window);

    // No title: no label and the input starts at the top of the control.
    EXPECT_EQ(untitled->label(), nullptr);
    EXPECT_EQ(untitled->frame()->y(), 0);
    // An empty help text still has its row.
    ASSERT_NE(withHelp->help(), nullptr);
    EXPECT_TRUE(withHelp->help()->text().isEmpty());
    EXPECT_EQ(withHelp->input()->accessibleName(), QStringLiteral("Name"));
    EXPECT_EQ(untitled->input()->accessibleName(), QStringLiteral("Search"));
    // The border colour and width belong to that field alone.
    EXPECT_EQ(bordered->frame()->borderColor(Appearance::light), QColor(Qt::red));
    EXPECT_EQ(bordered->frame()->borderWidth(), 2);
    EXPECT_EQ(withHelp->frame()->borderColor(Appearance::light), AppTheme::themeBorderLight());

    // textChanged fires on every keystroke with the whole current text. committed fires once for
    // Return, and again when focus leaves after further typing.
    int commits = 0;
    QStringList changes;
    QObject::connect(withHelp, &AppTextField::committed, [&] { ++commits; });
    QObject::connect(withHelp, &AppTextField::textChanged, [&](const QString& text) { changes << text; });
    withHelp->input()->setFocus();
    QTest::keyClicks(withHelp->input(), QStringLiteral("ab"));
    EXPECT_EQ(changes, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    QTest::keyClick(withHelp->input(), Qt::Key_Return);
    EXPECT_EQ(commits, 1);
    QTest::keyClicks(withHelp->input(), QStringLiteral("c"));
    // Tab sent to the window moves focus off the field. processEvents lets the focus-out arrive
    // before the commits are counted.
    QTest::keyClick(&window, Qt::Key_Tab);
    processEvents();
    EXPECT_EQ(commits, 2);

    // The same text from outside leaves the caret; another replaces the contents.
    withHelp->input()->setCursorPosition(1);
    // The typing above has already left "abc" in the field, so this is the same-text case and the
    // caret stays at 1.
    withHelp->setText(QStringLiteral("abc"));
    EXPECT_EQ(withHelp->input()->cursorPosition(), 1);
    withHelp->setText(QStringLiteral("xyz"));
    EXPECT_EQ(withHelp->text(), QStringLiteral("xyz"));

    // Disabled: shows its text, takes no typing.
    withHelp->setDisabled(true);
    // Focus and typing on the disabled input are ignored, so the text set earlier survives.
    withHelp->input()->setFocus();
    QTest::keyClicks(withHelp->input(), QStringLiteral("q"));
    EXPECT_EQ(withHelp->text(), QStringLiteral("xyz"));
}

// A long name put in from outside, as when another style is chosen, reads from its first letter in
// a field too narrow for it; while the field has focus the caret stays where typing leaves it.
TEST(KitWidgetsTest, ATextPutInFromOutsideShowsItsStart)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new AppTextField(QStringLiteral("Name"), QString(), std::nullopt);
    auto* other = new AppTextField(QStringLiteral("Other"), QString(), std::nullopt);
    layout->addWidget(field);
    layout->addWidget(other);
    // At 160 px wide the field is far too narrow for the long name below.
    window.resize(160, 120);
    activate(window);
    // Focus goes to the other field, so the first one is filled while it does not have focus.
    other->input()->setFocus();
    processEvents();

    const QString name = QStringLiteral("Formal client correspondence for procurement 0");
    field->setText(name);
    processEvents();
    // With the caret at 0, the field scrolls to show the start of the text rather than its end.
    EXPECT_EQ(field->input()->cursorPosition(), 0);
    // The first letter lies inside the field.
    EXPECT_LT(field->input()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), field->input()->width() / 4);

    // Now the field has focus. setText leaves the caret at the end, after the 6 characters of "
    // draft".
    field->input()->setFocus();
    processEvents();
    field->setText(name + QStringLiteral(" draft"));
    EXPECT_EQ(field->input()->cursorPosition(), name.size() + 6);
}

TEST(KitWidgetsTest, EditorPlaceholderFollowsTheText)
{
    // The arguments are title, placeholder text and help. With no title there is no label widget.
    AppTextEditor editor(QString(), QStringLiteral("Describe the list"), std::nullopt);
    editor.resize(300, 120);
    editor.show();
    EXPECT_EQ(editor.label(), nullptr);
    // The placeholder is a separate label laid over the editor. Being transparent for mouse
    // events, clicks pass through it to the editor.
    EXPECT_TRUE(editor.placeholderLabel()->isVisible());
    EXPECT_TRUE(editor.placeholderLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    editor.editor()->setFocus();
    QTest::keyClicks(editor.editor(), QStringLiteral("x"));
    EXPECT_FALSE(editor.placeholderLabel()->isVisible());
    // Deleting the only character shows the placeholder again, so its visibility tracks the text
    // rather than the first keystroke.
    QTest::keyClick(editor.editor(), Qt::Key_Backspace);
    EXPECT_TRUE(editor.placeholderLabel()->isVisible());
    editor.setText(QStringLiteral("kept"));
    // Disabled, the editor keeps its text and refuses typing, yet the text can still be selected
    // with the mouse.
    editor.setDisabled(true);
    QTest::keyClicks(editor.editor(), QStringLiteral("z"));
    EXPECT_EQ(editor.text(), QStringLiteral("kept"));
    EXPECT_TRUE(editor.editor()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(KitWidgetsTest, BackdropLayersAndCardHeadings)
{
    // The backdrop starts transparent. Its tint depends on appearance, the reduce-transparency
    // setting and the transparent flag, and each change recomputes it.
    LoftWindowBackdrop backdrop(true);
    KitAppearance::apply(&backdrop, Appearance::dark);
    // In dark, a transparent backdrop tints at about 0.2 alpha, within 0.005.
    EXPECT_NEAR(backdrop.tintColor().alphaF(), 0.2, 0.005);
    // Reduce transparency makes the tint opaque and equal to the base layer, so nothing shows
    // through.
    backdrop.setReduceTransparency(true);
    EXPECT_EQ(backdrop.tintColor(), QColor(18, 18, 18));
    EXPECT_EQ(backdrop.baseLayerColor(), QColor(18, 18, 18));
    backdrop.setReduceTransparency(false);
    // A non-transparent dark window tints at 0.54 alpha; switching it to light gives 250 grey at
    // 0.6.
    backdrop.setTransparent(false);
    EXPECT_EQ(backdrop.tintColor(), rgba(18, 18, 18, 0.54));
    KitAppearance::apply(&backdrop, Appearance::light);
    EXPECT_EQ(backdrop.tintColor(), rgba(250, 250, 250, 0.6));

    // A section card without title or subtitle holds only its content, without the 16 gap.
    LoftSectionCard bare(std::nullopt, std::nullopt, 18, 16);
    EXPECT_EQ(bare.titleLabel(), nullptr);
    EXPECT_EQ(bare.subtitleLabel(), nullptr);
    auto* content = new QWidget;
    content->setFixedHeight(40);
    bare.bodyLayout()->addWidget(content);
    // With no heading, the hint is the 40 px content plus a fixed 32 of the card's own. A title
    // row would raise this figure.
    EXPECT_EQ(bare.sizeHint().height(), 40 + 32);
    LoftSectionCard titled(QStringLiteral("Words"), QStringLiteral("Custom words you dictate"), 18, 16);
    // Subtitles wrap instead of widening the card.
    EXPECT_TRUE(titled.subtitleLabel()->wordWrap());
}

TEST(KitWidgetsTest, PillButtonIsAsWideAsItsLabelPlus32)
{
    LoftPillButton plain(QStringLiteral("A rather long title that must not be cut"), QString(), false, false);
    const QFontMetrics metrics(plain.font());
    // The hint is the label's full advance plus 32. Because the minimum hint equals it, a layout
    // can never squeeze the pill below its text.
    EXPECT_EQ(plain.sizeHint().width(), metrics.horizontalAdvance(plain.text()) + 32);
    EXPECT_EQ(plain.minimumSizeHint().width(), plain.sizeHint().width());
    LoftPillButton withSymbol(QStringLiteral("Add"), QStringLiteral("heart"), true, true);
    // The symbol adds width beyond the label's advance plus 32.
    EXPECT_GT(withSymbol.sizeHint().width(), QFontMetrics(withSymbol.font()).horizontalAdvance(QStringLiteral("Add")) + 32);
    // With both flags set, the pill takes all the horizontal room its layout offers.
    EXPECT_EQ(withSymbol.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// A wrapping pill gives way down to its longest word and grows in height in a narrow column; with
// room enough it is the one-line pill.
TEST(KitWidgetsTest, AWrappingPillButtonBreaksItsTitleInANarrowColumn)
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new LoftPillButton(QStringLiteral("Prepare discussion points"), QStringLiteral("sparkles"), false, true, &column);
    button->setWrapsTitle(true);
    layout->addWidget(button);
    // The size hint is the one-line pill. The minimum hint is narrower, down to the longest word,
    // once wrapping is on.
    const QSize oneLine = button->sizeHint();
    EXPECT_LT(button->minimumSizeHint().width(), oneLine.width());
    // Given more width than one line needs, heightForWidth answers the one-line height.
    EXPECT_EQ(button->heightForWidth(oneLine.width() + 40), oneLine.height());
    // A column as narrow as the minimum hint forces the title onto more lines. The pill must stay
    // inside the column and grow taller.
    column.resize(button->minimumSizeHint().width(), 200);
    column.show();
    processEvents();
    EXPECT_LE(button->width(), column.width());
    EXPECT_GT(button->height(), oneLine.height());
}

// A wrapped label remembers its heights per width; every change that reshapes its text must give
// the height a plain QLabel laid out the same way gives, plain or selectable.
TEST(KitWidgetsTest, AWrappedLabelsHeightFollowsWhatShapesItsText)
{
    const QString words = QStringLiteral("Several words that wrap onto more than one line in a narrow column of text");
    for (const bool selectable : {false, true}) {
        SCOPED_TRACE(selectable ? "selectable" : "plain");
        KitLabel label(words, AppTheme::font(13), LoftPalette::primaryText());
        QLabel reference(words);
        // Both labels get identical settings, so any height difference comes from KitLabel's own
        // measuring.
        for (QLabel* each : {static_cast<QLabel*>(&label), &reference}) {
            each->setFont(AppTheme::font(13));
            each->setTextFormat(Qt::PlainText);
            each->setWordWrap(true);
            if (selectable)
                each->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        const auto same = [&](const char* step) {
            SCOPED_TRACE(step);
            // The widths end on 60 again. This catches a height remembered for 60 that was not
            // dropped when 120 and 240 were asked for in between.
            for (const int width : {60, 120, 240, 60}) {
                EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << width;
            }
        };
        same("as built");
        // The changes build on one another in order. "markup read as rich text" reinterprets the
        // markup string set by the step before it.
        const std::vector<std::pair<const char*, std::function<void(QLabel&)>>> changes{
            {"longer text", [&](QLabel& l) { l.setText(words + QLatin1Char(' ') + words); }},
            {"larger font", [](QLabel& l) { l.setFont(AppTheme::font(20)); }},
            {"contents margins", [](QLabel& l) { l.setContentsMargins(10, 4, 30, 4); }},
            {"margin", [](QLabel& l) { l.setMargin(6); }},
            {"indent", [](QLabel& l) { l.setIndent(25); }},
            {"shorter text", [](QLabel& l) { l.setText(QStringLiteral("Two words")); }},
            {"markup shown as text", [](QLabel& l) { l.setText(QStringLiteral("<p style='font-size:40px'>Two</p><p>words</p>")); }},
            {"markup read as rich text", [](QLabel& l) { l.setTextFormat(Qt::RichText); }},
        };
        for (const auto& [step, change] : changes) {
            // Each change goes to both labels, and the heights are compared again at every width.
            change(label);
            change(reference);
            same(step);
        }
    }
}

// The focus ring of a filled primary button shows in both appearances: just inside the pill's
// end, on its middle line, the focused button differs clearly from the unfocused one.
TEST(KitWidgetsTest, FocusRingShowsOnAPrimaryButtonInBothAppearances)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget window;
        KitAppearance::apply(&window, appearance);
        // Each appearance gets a fresh window, which is destroyed with its button at the end of
        // the iteration.
        auto* button = new LoftPillButton(QStringLiteral("Create Note"), QString(), true, false, &window);
        button->move(10, 10);
        button->resize(button->sizeHint());
        window.resize(button->width() + 20, button->height() + 20);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The window gives its only control the focus when it becomes active.
        button->clearFocus();
        processEvents();
        const QImage unfocused = button->grab().toImage();
        button->setFocus();
        processEvents();
        ASSERT_TRUE(button->hasFocus());
        const QImage focused = button->grab().toImage();
        int strongest = 0;
        // Pixels 1 to 6 on the middle row lie just inside the pill's left end, where the ring is
        // drawn.
        const int y = unfocused.height() / 2;
        for (int x = 1; x < 7; ++x) {
            const QColor a = unfocused.pixelColor(x, y);
            const QColor b = focused.pixelColor(x, y);
            // The score is the sum of the three channel differences, at most 765 per pixel. The
            // test needs some pixel to differ by more than 300.
            strongest = std::max(strongest, std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()));
        }
        EXPECT_GT(strongest, 300) << (appearance == Appearance::dark ? "dark" : "light");
    }
}

TEST(KitWidgetsTest, ScrollBarIsAHandleWithoutArrowsThatPagesAndDrags)
{
    // QWidget::setStyle does not take ownership, so the style is declared before the window and
    // outlives the bar.
    KitScrollBarStyle style;
    QWidget window;
    auto* bar = new QScrollBar(Qt::Vertical, &window);
    bar->setStyle(&style);
    bar->setRange(0, 300);
    bar->setPageStep(100);
    // The bar is exactly thickness wide, which the slider rect below shows as 10 px.
    bar->setGeometry(0, 0, KitScrollBarStyle::thickness, 200);
    window.resize(40, 200);
    window.show();
    processEvents();
    EXPECT_EQ(bar->sizeHint().width(), KitScrollBarStyle::thickness);

    // The option is filled the way QScrollBar fills its own, so subControlRect answers the
    // geometry the bar itself uses.
    const auto rect = [&](QStyle::SubControl part) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.upsideDown = bar->invertedAppearance();
        return style.subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    };
    // A third of the content shows: the handle is a quarter of 200 px (page / (range + page)).
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider), QRect(0, 0, 10, 50));
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarSubLine).isEmpty());

    // A click below the handle pages down; the handle follows to the end.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 180));
    EXPECT_EQ(bar->value(), 100);
    bar->setValue(300);
    // At the maximum, 300, the handle sits at the bottom: 200 - 50 = 150.
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider), QRect(0, 150, 10, 50));
    // Dragging the handle back to the top scrolls to the start.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 175));
    // QTest's mouse move carries no held button, so a move with the left button down is built and
    // sent directly.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 10), bar->mapToGlobal(QPointF(5, 10)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_EQ(bar->value(), 0);

    // Long content keeps the handle large enough to grab.
    bar->setRange(0, 1000000);
    bar->setPageStep(1);
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider).height(), KitScrollBarStyle::minimumHandleLength);
}

TEST(KitWidgetsTest, ScrollBarHandleShowsOnBothAppearancesWithoutATrack)
{
    KitScrollBarStyle style;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget window;
        window.setAutoFillBackground(true);
        KitAppearance::apply(&window, appearance);
        auto* bar = new QScrollBar(Qt::Vertical, &window);
        bar->setStyle(&style);
        bar->setRange(0, 100);
        // A page of 100 over a range of 100 makes the handle half the bar, 0 to 100. y = 50 is on
        // the handle, and y = 180 is on the empty track.
        bar->setPageStep(100);
        bar->setGeometry(0, 0, KitScrollBarStyle::thickness, 200);
        window.resize(40, 200);
        window.show();
        processEvents();
        const QImage image = window.grab().toImage();
        // x = 30 lies right of the 10 px bar, on the plain window background.
        const QColor background = image.pixelColor(30, 100);
        const QColor handle = image.pixelColor(5, 50);
        const QColor track = image.pixelColor(5, 180);
        const char* name = appearance == Appearance::dark ? "dark" : "light";
        // The track paints nothing, so it shows exactly the window's background.
        EXPECT_EQ(track, background) << name;
        // The handle must stand out from the background by more than 30 in lightness: lighter in
        // dark, darker in light.
        if (appearance == Appearance::dark)
            EXPECT_GT(handle.lightness(), background.lightness() + 30) << name;
        else
            EXPECT_LT(handle.lightness(), background.lightness() - 30) << name;
    }
}

TEST(KitWidgetsTest, DialogChromeDismissesOnDoneAndEscape)
{
    int dismissed = 0;
    // The fourth argument asks for a done button. The closure counts dismissals through both the
    // button and Escape.
    LoftDialogChrome chrome(QStringLiteral("Tasks"), QStringLiteral("More from Quillvoice."), QStringLiteral("checklist"), true,
                            [&] { ++dismissed; });
    chrome.resize(400, 300);
    activate(chrome);
    ASSERT_NE(chrome.doneButton(), nullptr);
    QTest::mouseClick(chrome.doneButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    QTest::keyClick(&chrome, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 2);

    // Without a done button there is no push button at all, and a nullopt subtitle leaves out the
    // subtitle label.
    LoftDialogChrome noDone(QStringLiteral("Export"), std::nullopt, QStringLiteral("square.and.arrow.up"), false, [&] { ++dismissed; });
    activate(noDone);
    EXPECT_EQ(noDone.doneButton(), nullptr);
    EXPECT_EQ(noDone.findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(noDone.subtitleLabel(), nullptr);
    // Return does not dismiss without a done button; Escape still does.
    QTest::keyClick(&noDone, Qt::Key_Return);
    EXPECT_EQ(dismissed, 2);
    QTest::keyClick(&noDone, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 3);
}

// A window with a band of `band` pixels above the content area where the reader sits.
struct BandWindow {
    // The band is added first, so anything added to the layout afterwards sits directly below it.
    QWidget window;
    QWidget* band;
    QVBoxLayout* layout;
    // Zero margins and zero spacing make a widget added after the band start exactly at the band's
    // height.
    explicit BandWindow(int bandHeight)
        : band(new QWidget)
        , layout(new QVBoxLayout(&window))
    {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        band->setFixedHeight(bandHeight);
        layout->addWidget(band);
        window.resize(300, 200);
    }
};

TEST(KitWidgetsTest, TitlebarReaderReportsChangesOfTheBandOnly)
{
    QList<qreal> reports;
    BandWindow first(28);
    // The reader calls the closure with the height above it, but only when that height changes.
    auto* reader = new LoftTitlebarHeightReader([&](qreal height) { reports << height; });
    first.layout->addWidget(reader);
    first.layout->addStretch();
    first.window.show();
    processEvents();
    // Showing the window produces one report, the band's 28.
    EXPECT_EQ(reports, QList<qreal>{28});
    first.window.resize(500, 400);
    processEvents();
    // Resizing the window leaves the band at 28, so nothing new is reported.
    EXPECT_EQ(reports, QList<qreal>{28});
    first.band->setFixedHeight(52);
    // activate() applies the new fixed height at once instead of waiting for a deferred layout
    // pass.
    first.layout->activate();
    processEvents();
    EXPECT_EQ(reports, (QList<qreal>{28, 52}));

    // A new closure takes the later reports; the update measures again.
    QList<qreal> second;
    first.band->setFixedHeight(40);
    first.layout->activate();
    // setOnChange replaces the closure, and the next measurement goes to the new one. value(0)
    // answers 0 on an empty list, so a missing report fails the check instead of crashing.
    reader->setOnChange([&](qreal height) { second << height; });
    processEvents();
    EXPECT_EQ(second.value(0), 40);

    // Moved into another window: only that window is observed.
    BandWindow other(0);
    // Adding the reader to the other layout reparents it into the second window.
    other.layout->addWidget(reader);
    other.window.show();
    processEvents();
    EXPECT_EQ(reader->observedWindow(), &other.window);
    const qsizetype before = second.size();
    // Changes in the first window must no longer reach the reader.
    first.band->setFixedHeight(70);
    first.window.resize(600, 500);
    processEvents();
    // No band in the new window (height 0): nothing reported.
    EXPECT_EQ(second.size(), before);
}

TEST(KitWidgetsTest, EverySymbolTheScreensNameIsBundled)
{
    // Each of these symbol names must be bundled and must draw at least one non-transparent pixel
    // when tinted at 16 px.
    for (const char* name : {"chart.xyaxis.line", "note.text", "person.2", "text.badge.checkmark", "arrow.left.arrow.right",
                             "book.closed", "arrow.up.circle", "clock.arrow.circlepath", "slider.horizontal.3",
                             "chart.bar.xaxis.ascending", "checklist", "sparkles.rectangle.stack", "square.grid.2x2",
                             "sidebar.left", "heart", "sun.max", "moon", "ellipsis.circle", "rectangle.on.rectangle",
                             "text.word.spacing", "waveform", "clock", "wand.and.sparkles", "ellipsis", "rectangle.slash", "tray.full",
                             "waveform.and.person.filled", "record.circle", "stop.fill", "doc.questionmark", "externaldrive",
                             "doc.badge.plus"}) {
        EXPECT_TRUE(Icons::hasBundled(QString::fromLatin1(name))) << name;
        const QImage image = Icons::tinted(QString::fromLatin1(name), 16, Qt::red).toImage();
        ASSERT_FALSE(image.isNull()) << name;
        bool inked = false;
        // The scan stops at the first pixel with any alpha.
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(inked) << name;
    }
}

TEST(KitWidgetsTest, ASymbolsShapeIsDrawnOncePerNameAndSize)
{
    // A second lookup answers the very picture of the first, whatever colour it is tinted in.
    const QImage first = Icons::shape(QStringLiteral("clock"), 34);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(Icons::shape(QStringLiteral("clock"), 34).cacheKey(), first.cacheKey());
    // Another size is a separate cache entry, drawn at exactly that size.
    EXPECT_NE(Icons::shape(QStringLiteral("clock"), 17).cacheKey(), first.cacheKey());
    EXPECT_EQ(Icons::shape(QStringLiteral("clock"), 17).size(), QSize(17, 17));

    // Tinting works on a copy: the shared shape stays as it was drawn.
    const QImage drawn = first.copy();
    const QImage red = Icons::tinted(QStringLiteral("clock"), 34, Qt::red).toImage();
    const QImage blue = Icons::tinted(QStringLiteral("clock"), 34, Qt::blue).toImage();
    const QImage again = Icons::shape(QStringLiteral("clock"), 34);
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    EXPECT_TRUE(again == drawn);
    bool checked = false;
    for (int y = 0; y < again.height(); ++y) {
        for (int x = 0; x < again.width(); ++x) {
            const QRgb pixel = again.pixel(x, y);
            // Only fully opaque pixels are compared, since partly transparent edges blend the
            // tint.
            if (qAlpha(pixel) < 255)
                continue;
            EXPECT_EQ(QColor(red.pixel(x, y)), QColor(Qt::red));
            EXPECT_EQ(QColor(blue.pixel(x, y)), QColor(Qt::blue));
            checked = true;
        }
    }
    // At least one pixel must have been compared, or the loop above would prove nothing.
    EXPECT_TRUE(checked);

    // A name without a drawing is remembered too.
    EXPECT_TRUE(Icons::shape(QStringLiteral("no.such.symbol"), 16).isNull());
    EXPECT_TRUE(Icons::tinted(QStringLiteral("no.such.symbol"), 16, Qt::red).isNull());
}

} // namespace
