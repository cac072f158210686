/*
 * Builds one backdrop holding buttons, pills, cards, a section, fields, an editor, a switch and a
 * voice-command section from the kit, then, in each appearance, saves a fresh copy as PNG at
 * normal and double scale and checks that no text is clipped and no control is unnamed. gallery
 * only builds the widget tree; the test applies the appearance and size afterwards, to the
 * finished tree.
 */
#include "ScreenRender.h"

#include "ui/LoftPalette.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/AppSection.h"
#include "ui/kit/AppTextEditor.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/GlassCapsuleButton.h"
#include "ui/kit/GlassCircleButton.h"
#include "ui/kit/GlassRoundedLabel.h"
#include "ui/kit/LoftDialogChrome.h"
#include "ui/kit/LoftGlassCard.h"
#include "ui/kit/LoftPageHeader.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/LoftSectionCard.h"
#include "ui/kit/LoftSidebarCard.h"
#include "ui/kit/LoftWindowBackdrop.h"
#include "ui/kit/OutlinedCard.h"
#include "ui/kit/StyledButton.h"
#include "ui/kit/StylableTextField.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Every control of the kit on one backdrop, as a person checks them in each appearance.
std::unique_ptr<LoftWindowBackdrop> gallery()
{
    // The returned pointer owns the whole tree: every widget added through a layout below ends up
    // a descendant of root and is deleted with it.
    auto root = std::make_unique<LoftWindowBackdrop>(true);
    root->setObjectName(QStringLiteral("kitGallery"));
    auto* layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(new LoftPageHeader(QStringLiteral("Kit"), QStringLiteral("Every control of the application's own look.")));

    auto* buttons = new QHBoxLayout;
    // Each entry gives a button's text, style, size and whether it looks disabled; Disabled is a
    // small primary button with only its look changed.
    const struct {
        const char* name;
        ButtonStyle style;
        ButtonSize size;
        bool lookDisabled;
    } styles[] = {{"Primary", ButtonStyle::primary, ButtonSize::standard, false},
                  {"Secondary", ButtonStyle::secondary, ButtonSize::standard, false},
                  {"Danger", ButtonStyle::danger, ButtonSize::standard, false},
                  {"Outline", ButtonStyle::dangerOutline, ButtonSize::small, false},
                  {"Disabled", ButtonStyle::primary, ButtonSize::small, true}};
    for (const auto& s : styles) {
        auto* button = new StyledButton(QString::fromLatin1(s.name), s.style, s.size);
        button->setObjectName(QStringLiteral("kitGallery.") + QString::fromLatin1(s.name));
        button->setLookDisabled(s.lookDisabled);
        buttons->addWidget(button);
    }
    auto* pill = new LoftPillButton(QStringLiteral("New note"), QStringLiteral("note.text"), true, false);
    pill->setObjectName(QStringLiteral("kitGallery.pill"));
    buttons->addWidget(pill);
    // One pill is given an icon name and this one an empty QString, so both forms are drawn.
    auto* plainPill = new LoftPillButton(QStringLiteral("Import"), QString(), false, false);
    plainPill->setObjectName(QStringLiteral("kitGallery.plainPill"));
    buttons->addWidget(plainPill);
    auto* circle = new GlassCircleButton(QStringLiteral("xmark"), 32, QStringLiteral("Close"));
    circle->setObjectName(QStringLiteral("kitGallery.close"));
    buttons->addWidget(circle);
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* cards = new QHBoxLayout;
    auto* sidebar = new QVBoxLayout;
    auto* selected = new LoftSidebarCard(QStringLiteral("Activity"), QStringLiteral("Usage overview"), QStringLiteral("chart.xyaxis.line"));
    selected->setObjectName(QStringLiteral("kitGallery.selectedCard"));
    // One card is selected and the other not, so both card states show side by side.
    selected->setSelected(true);
    auto* other = new LoftSidebarCard(QStringLiteral("Notes"), QStringLiteral("Notes & prompts"), QStringLiteral("note.text"));
    other->setObjectName(QStringLiteral("kitGallery.card"));
    sidebar->addWidget(selected);
    sidebar->addWidget(other);
    sidebar->addStretch();
    // Stretch factors 1 and 2 give the sidebar column a third of the row's spare width and the
    // section two thirds.
    cards->addLayout(sidebar, 1);

    auto* section = new LoftSectionCard(QStringLiteral("Dictionary"), QStringLiteral("Words the recogniser should spell your way."), 18, 16);
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("kitGallery.search"));
    // The bare line edit gets an accessible name as well as an object name, and is wrapped by
    // formTextField before it enters the section.
    search->setAccessibleName(QStringLiteral("Search"));
    search->setPlaceholderText(QStringLiteral("Search words"));
    section->bodyLayout()->addWidget(OutlinedCard::formTextField(search));
    section->bodyLayout()->addSpacing(12);
    auto* capsule = new GlassCapsuleButton(QStringLiteral("History"), QStringLiteral("clock.arrow.circlepath"));
    capsule->setObjectName(QStringLiteral("kitGallery.capsule"));
    section->bodyLayout()->addWidget(capsule);
    section->bodyLayout()->addSpacing(12);
    section->bodyLayout()->addWidget(new GlassRoundedLabel(QStringLiteral("Added \"Quillvoice\" to your dictionary."), 12));
    cards->addWidget(section, 2);
    layout->addLayout(cards);

    auto* form = new LoftGlassCard(18, 16);
    auto* field = new AppTextField(QStringLiteral("List name"), QStringLiteral("Groceries"), QStringLiteral("Shown in the sidebar."));
    field->input()->setObjectName(QStringLiteral("kitGallery.listName"));
    form->contentLayout()->addWidget(field);
    form->contentLayout()->addSpacing(12);
    auto* editor = new AppTextEditor(QStringLiteral("Description"), QStringLiteral("What the list is for"), std::nullopt);
    form->contentLayout()->addWidget(editor);
    form->contentLayout()->addSpacing(12);
    AccentSwitchToggleStyle* toggle = nullptr;
    // withLabel hands back the switch it builds through this out-parameter; the next lines use it
    // unchecked, so it must be set on return.
    form->contentLayout()->addWidget(AccentSwitchToggleStyle::withLabel(QStringLiteral("Keep on clipboard"), &toggle));
    toggle->setObjectName(QStringLiteral("kitGallery.toggle"));
    toggle->setChecked(true);
    form->contentLayout()->addSpacing(12);
    auto* sectionContent = new QLabel(QStringLiteral("Say \"talvo create note\" to start a note."));
    form->contentLayout()->addWidget(new AppSection(QStringLiteral("Voice commands"), sectionContent));
    layout->addWidget(form);
    // The trailing stretch takes the spare height and holds the controls at the top.
    layout->addStretch();
    return root;
}

TEST(KitGalleryTest, RendersInLightAndDarkWithNothingClippedOrUnnamed)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // A new gallery for each appearance, so nothing from the first pass carries into the
        // second.
        auto root = gallery();
        KitAppearance::apply(root.get(), appearance);
        root->resize(900, 720);
        root->show();
        // A first grab paints the whole tree once before the pictures are saved and the checks
        // run.
        root->grab();
        const QString suffix = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(screenrender::savePng(root.get(), QStringLiteral("kit-gallery-%1.png").arg(suffix)));
        // The 2.0 scale writes a second picture at double pixel density, under the @2x name.
        EXPECT_TRUE(screenrender::savePng(root.get(), QStringLiteral("kit-gallery-%1@2x.png").arg(suffix), 2.0));
        // Both checks expect the listed result to be empty, so any clipped text or unnamed control
        // fails the test and appears in the message.
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(root.get())), "");
        EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(root.get())), "");
    }
}

} // namespace
