// The tag sheet, editor and pickers offscreen over a real tag store: the rows follow the store,
// the editor hands over a trimmed name and closes, the pickers mark only exact matches and write
// into the editor's draft; each sheet is rendered to PNG in light and dark.
#include "ScreenRender.h"
#include "StoreEnvironment.h"
#include "TestSupport.h"

#include "library/TagDraft.h"
#include "library/TagManagementViewModel.h"
#include "library/TagsManager.h"
#include "library/views/ColorPickerView.h"
#include "library/views/IconPickerView.h"
#include "library/views/TagEditView.h"
#include "library/views/TagManagementView.h"
#include "library/views/TagRowView.h"
#include "library/views/TagSheetControls.h"
#include "ui/NamedColor.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::processEvents;

namespace {

// Each test gets its own StoreEnvironment and a TagsManager over that environment's database,
// defaults and clock. The members are built in declaration order, so env has to stay above tags,
// which reads env's members while it is being constructed.
class TagViewsTest : public ::testing::Test {
protected:
    // Runs pending events first, so any redraw the sheet queued after a store change has happened.
    // It then reads each row's name label in the order the sheet shows them, so the list also
    // checks the sort order.
    QStringList rowNames(TagManagementView& sheet)
    {
        processEvents();
        QStringList names;
        for (TagRowView* row : sheet.rows())
            names.append(row->nameLabel()->text());
        return names;
    }

    testsupport::StoreEnvironment env;
    TagsManager tags{*env.database, env.defaults, env.time.clock()};
};

// Keeps what the save action last received. calls stays 0 when the editor never hands anything
// over.
struct SavedValues {
    int calls = 0;
    QString name, icon, color;
};

// The returned action holds saved by reference, so the SavedValues has to outlive every editor
// given this action. In these tests saved is declared before the editors, so it is destroyed after
// them.
TagEditView::SaveAction recorder(SavedValues& saved)
{
    return [&saved](const QString& name, const QString& icon, const QString& color) {
        ++saved.calls;
        saved.name = name;
        saved.icon = icon;
        saved.color = color;
    };
}

TEST_F(TagViewsTest, TheSheetListsTheStoreAndRunsAddEditAndDelete)
{
    {
        // The sheet over the still-empty store lives in its own block, so it is destroyed before
        // any tag is added.
        TagManagementView empty(tags);
        EXPECT_TRUE(empty.rows().isEmpty());
    }
    tags.createTag(Tag{QUuid::createUuid(), "idea", "lightbulb", "yellow", env.time.now(), env.time.now()});
    // A lower-case "idea" stands for the default Idea, and sorts after the capitals.
    tags.ensureDefaultTags();
    TagManagementView sheet(tags);
    sheet.show();
    // The sheet shows five rows and no separate "Idea".
    EXPECT_EQ(rowNames(sheet), (QStringList{"Bug", "General", "Prompt", "Research", "idea"}));
    // Every row, the defaults' included, has both buttons.
    for (TagRowView* row : sheet.rows()) {
        // isVisibleTo checks visibility relative to the sheet, so the check holds for rows
        // scrolled out of view as well.
        EXPECT_TRUE(row->editButton()->isVisibleTo(&sheet));
        EXPECT_TRUE(row->deleteButton()->isVisibleTo(&sheet));
    }

    // Add: the editor opens on the draft; its save creates the tag and the list redraws.
    QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
    ASSERT_NE(sheet.editor(), nullptr);
    EXPECT_TRUE(sheet.editor()->isNew());
    // The name is typed with spaces around it, yet the row that appears is "Errands".
    QTest::keyClicks(sheet.editor()->nameField(), QStringLiteral(" Errands "));
    QTest::mouseClick(sheet.editor()->saveButton(), Qt::LeftButton);
    // The editor closes and the list redraws only once events are processed. After that, editor()
    // is null again.
    processEvents();
    EXPECT_EQ(sheet.editor(), nullptr);
    EXPECT_FALSE(sheet.viewModel().showingAddTag());
    EXPECT_TRUE(rowNames(sheet).contains("Errands"));

    // Edit: the editor shows the tag's values; saving renames only that row.
    TagRowView* research = sheet.rows().at(4);
    // "Errands" sorts in at index 1 and pushes Research from 3 to 4: Bug, Errands, General,
    // Prompt, Research, idea. The ASSERT stops the test if that order changes.
    ASSERT_EQ(research->tag().name, "Research");
    QTest::mouseClick(research->editButton(), Qt::LeftButton);
    ASSERT_NE(sheet.editor(), nullptr);
    EXPECT_FALSE(sheet.editor()->isNew());
    EXPECT_EQ(sheet.editor()->nameField()->text(), "Research");
    // Selecting all first makes the typed text replace "Research" instead of being appended to it.
    sheet.editor()->nameField()->selectAll();
    QTest::keyClicks(sheet.editor()->nameField(), QStringLiteral("Reading"));
    QTest::mouseClick(sheet.editor()->saveButton(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(rowNames(sheet), (QStringList{"Bug", "Errands", "General", "Prompt", "Reading", "idea"}));

    // Delete: "Cancel" keeps the tag, "Delete" removes its row.
    ASSERT_EQ(sheet.rows().at(3)->tag().name, "Prompt");
    // After the rename, Prompt sits at index 3 in Bug, Errands, General, Prompt, Reading, idea.
    QTest::mouseClick(sheet.rows().at(3)->deleteButton(), Qt::LeftButton);
    ASSERT_NE(sheet.deleteConfirmation(), nullptr);
    EXPECT_EQ(sheet.deleteConfirmation()->windowTitle(), "Delete Category");
    EXPECT_EQ(sheet.deleteConfirmation()->informativeText(),
              "Are you sure you want to delete 'Prompt'? This will remove it from all notes and tasks.");
    // The buttons are found by object name. findChild returns null when no child has that name, so
    // these names must match the ones the view sets.
    sheet.deleteConfirmation()->findChild<QPushButton*>("tagManagement.deleteConfirmation.cancel")->click();
    processEvents();
    EXPECT_TRUE(rowNames(sheet).contains("Prompt"));
    // The row is looked up again after the redraw instead of reusing a pointer taken earlier.
    QTest::mouseClick(sheet.rows().at(3)->deleteButton(), Qt::LeftButton);
    ASSERT_NE(sheet.deleteConfirmation(), nullptr);
    sheet.deleteConfirmation()->findChild<QPushButton*>("tagManagement.deleteConfirmation.delete")->click();
    processEvents();
    EXPECT_FALSE(rowNames(sheet).contains("Prompt"));

    // Each pass applies an appearance and saves a PNG. It then expects the joined list of clipped
    // texts and controls without names to be empty, so no text may be cut and every control must
    // carry a name.
    for (const bool dark : {false, true}) {
        KitAppearance::apply(&sheet, dark ? Appearance::dark : Appearance::light);
        EXPECT_TRUE(screenrender::savePng(&sheet, dark ? "tag-sheet-dark.png" : "tag-sheet-light.png"));
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&sheet) + screenrender::unnamedControls(&sheet)), "");
    }

    // The close button closes the sheet.
    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(TagViewsTest, TheEditorHandsOverATrimmedNameAndOnlyFromItsSaveButton)
{
    // The editor works on this draft by reference, and changes made to the draft directly show up
    // in the editor. Passing true builds the editor for a new tag.
    TagDraft draft;
    SavedValues saved;
    TagEditView editor(draft, true, recorder(saved));
    editor.show();
    EXPECT_EQ(editor.findChild<KitLabel*>("tagEdit.title")->text(), "Add Tag");
    EXPECT_EQ(editor.saveButton()->accessibleName(), "Add");

    // White space alone leaves the save button disabled.
    for (const QString& blank : {QStringLiteral("   "), QStringLiteral("\t"), QStringLiteral(" \n ")}) {
        // The blanks tried are spaces, a tab, and spaces around a newline.
        draft.setName(blank);
        EXPECT_FALSE(editor.saveButton()->isEnabled()) << qPrintable(blank);
        // save() is called directly even while the button is disabled. calls stays 0, so save
        // itself refuses a blank name as well.
        editor.save();
    }
    EXPECT_EQ(saved.calls, 0);
    EXPECT_TRUE(editor.isVisible());

    // Return in the name field neither saves nor closes.
    editor.nameField()->clear();
    // The field still holds the last blank, " \n ", from the loop.
    QTest::keyClicks(editor.nameField(), QStringLiteral("  Deep work "));
    QTest::keyClick(editor.nameField(), Qt::Key_Return);
    EXPECT_EQ(saved.calls, 0);
    EXPECT_TRUE(editor.isVisible());

    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    EXPECT_EQ(saved.calls, 1);
    // The action receives the trimmed name, while the draft keeps the text as typed. The icon
    // "tag" and colour "accent" come from a draft that was never given either.
    EXPECT_EQ(saved.name, "Deep work");
    EXPECT_EQ(saved.icon, "tag");
    EXPECT_EQ(saved.color, "accent");
    EXPECT_EQ(draft.name(), "  Deep work ");
    EXPECT_FALSE(editor.isVisible());

    // Passing false gives the edit form, with a different title and button name over the same
    // draft.
    TagEditView edit(draft, false, recorder(saved));
    EXPECT_EQ(edit.findChild<KitLabel*>("tagEdit.title")->text(), "Edit Tag");
    EXPECT_EQ(edit.saveButton()->accessibleName(), "Save");
}

TEST_F(TagViewsTest, PickersMarkOnlyExactMatchesAndWriteIntoTheDraft)
{
    // The default tags Idea and Research use a symbol and a colour outside the lists.
    TagDraft draft;
    // These values, like those of the default Research tag, are not in the pickers' lists.
    draft.setName(QStringLiteral("Research"));
    draft.setIcon(QStringLiteral("lightbulb.fill"));
    draft.setColor(QStringLiteral("indigo"));
    SavedValues saved;
    TagEditView editor(draft, false, recorder(saved));
    editor.show();
    // The preview shows the symbol even though the icon list does not offer it.
    EXPECT_EQ(editor.iconPreview()->symbol(), "lightbulb.fill");
    // A colour name that is not in the list, here "indigo", resolves like "accent" in dark.
    EXPECT_EQ(TagEditView::colorForName(draft.color()).resolve(Appearance::dark), NamedColor::accent().resolve(Appearance::dark));

    const struct {
        const char* name;
        QColor dark;
    } colours[] = {{"blue", QColor(0x4A, 0x7B, 0xA7)}, {"gray", QColor(0x8A, 0x8A, 0x8A)}, {"Blue", QColor(0xF5, 0xF5, 0xF5)},
                   {"accent", QColor(0xF5, 0xF5, 0xF5)}, {"", QColor(0xF5, 0xF5, 0xF5)}};
    // Only "blue" and "gray" get colours of their own. "Blue" differs only in case but resolves
    // like "accent" and the empty name, so the lookup is case-sensitive.
    for (const auto& c : colours)
        EXPECT_EQ(TagEditView::colorForName(QString::fromLatin1(c.name)).resolve(Appearance::dark), c.dark) << c.name;

    QTest::mouseClick(editor.iconButton(), Qt::LeftButton);
    auto* icons = qobject_cast<IconPickerView*>(editor.picker());
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->icons().size(), 20);
    // "lightbulb.fill" does not mark "lightbulb", because only an exact name is highlighted.
    for (const QString& icon : icons->icons())
        EXPECT_FALSE(icons->isHighlighted(icon)) << qPrintable(icon);
    QTest::mouseClick(icons->cell(QStringLiteral("lightbulb")), Qt::LeftButton);
    processEvents();
    // A pick writes the draft, updates the preview and closes the picker, while the editor stays
    // open.
    EXPECT_EQ(draft.icon(), "lightbulb");
    EXPECT_EQ(editor.iconPreview()->symbol(), "lightbulb");
    EXPECT_EQ(editor.picker(), nullptr);
    EXPECT_TRUE(editor.isVisible());

    QTest::mouseClick(editor.colorButton(), Qt::LeftButton);
    auto* colors = qobject_cast<ColorPickerView*>(editor.picker());
    ASSERT_NE(colors, nullptr);
    // "indigo" matches no choice, so nothing starts checked.
    for (const TagColorChoice& choice : colors->colors())
        EXPECT_FALSE(colors->isChecked(choice.name)) << qPrintable(choice.name);
    // The close button changes nothing.
    colors->findChild<QAbstractButton*>("colorPicker.close")->click();
    processEvents();
    EXPECT_EQ(draft.color(), "indigo");

    // The draft is changed directly and the picker is reopened, so it reads the new value and
    // checks "accent".
    draft.setColor(QStringLiteral("accent"));
    QTest::mouseClick(editor.colorButton(), Qt::LeftButton);
    colors = qobject_cast<ColorPickerView*>(editor.picker());
    ASSERT_NE(colors, nullptr);
    EXPECT_TRUE(colors->isChecked(QStringLiteral("accent")));
    for (const bool dark : {false, true}) {
        KitAppearance::apply(colors, dark ? Appearance::dark : Appearance::light);
        EXPECT_TRUE(screenrender::savePng(colors, dark ? "tag-colors-dark.png" : "tag-colors-light.png"));
    }
    QTest::mouseClick(colors->cell(QStringLiteral("red")), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(draft.color(), "red");

    // Cancel closes the editor without saving; the draft keeps the choices.
    QTest::mouseClick(editor.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(saved.calls, 0);
    EXPECT_EQ(draft.icon(), "lightbulb");
    EXPECT_EQ(draft.color(), "red");

    for (const bool dark : {false, true}) {
        // Each pass builds a fresh editor with an empty action that is never triggered. The editor
        // is destroyed at the end of the pass.
        TagEditView shown(draft, true, {});
        KitAppearance::apply(&shown, dark ? Appearance::dark : Appearance::light);
        shown.show();
        processEvents();
        EXPECT_TRUE(screenrender::savePng(&shown, dark ? "tag-editor-dark.png" : "tag-editor-light.png"));
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&shown) + screenrender::unnamedControls(&shown)), "");
        // A picker built straight on the draft highlights "lightbulb", which now exactly matches
        // the draft's icon.
        IconPickerView picker(draft);
        KitAppearance::apply(&picker, dark ? Appearance::dark : Appearance::light);
        picker.show();
        processEvents();
        EXPECT_TRUE(picker.isHighlighted(QStringLiteral("lightbulb")));
        EXPECT_TRUE(screenrender::savePng(&picker, dark ? "tag-icons-dark.png" : "tag-icons-light.png"));
    }
}

} // namespace
