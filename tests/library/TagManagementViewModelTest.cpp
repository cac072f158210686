// The tag sheet's steps over the real tag store: adding resets the draft only on success,
// editing keeps the tag's identity and creation time, deleting asks first.
#include "library/TagManagementViewModel.h"

#include "StoreEnvironment.h"
#include "library/TagsManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

class TagManagementViewModelTest : public ::testing::Test {
protected:
    QStringList names() const
    {
        QStringList result;
        for (const Tag& tag : model.tags())
            result.append(tag.name);
        return result;
    }

    Tag named(const QString& name) const
    {
        for (const Tag& tag : model.tags()) {
            if (tag.name == name)
                return tag;
        }
        ADD_FAILURE() << "no tag " << qPrintable(name);
        return {};
    }

    testsupport::StoreEnvironment env;
    TagsManager tags{*env.database, env.defaults, env.time.clock()};
    TagManagementViewModel model{tags, env.time.clock()};
};

// The draft is typed with padding, but addTag takes its own name argument, so this checks that a
// successful add resets the draft whatever it held.
TEST_F(TagManagementViewModelTest, AddingCreatesATagAndStartsTheNextAddAfresh)
{
    QSignalSpy listChanges(&model, &TagManagementViewModel::tagsChanged);
    model.beginAdd();
    EXPECT_TRUE(model.showingAddTag());
    model.draft().setName(QStringLiteral("  Errands "));
    model.addTag(QStringLiteral("Errands"), QStringLiteral("star"), QStringLiteral("blue"));
    model.closeAddEditor();

    EXPECT_FALSE(model.showingAddTag());
    // At least one tagsChanged is required, since the test does not pin how many times the model
    // re-emits during one add.
    EXPECT_GE(listChanges.count(), 1);
    const Tag added = named(QStringLiteral("Errands"));
    EXPECT_EQ(added.icon, "star");
    EXPECT_EQ(added.color, "blue");
    // The clock has not moved since the fixture was built, so both time stamps equal the fake now.
    EXPECT_EQ(added.createdAt, env.time.now());
    EXPECT_EQ(added.updatedAt, env.time.now());
    // These are the draft's starting values: empty name, "tag" icon, "accent" color.
    EXPECT_EQ(model.draft().name(), "");
    EXPECT_EQ(model.draft().icon(), "tag");
    EXPECT_EQ(model.draft().color(), "accent");

    // A second tag of the same name is allowed.
    model.addTag(QStringLiteral("Errands"), QStringLiteral("tag"), QStringLiteral("accent"));
    EXPECT_EQ(names(), (QStringList{"Errands", "Errands"}));
}

TEST_F(TagManagementViewModelTest, EditingKeepsIdentityAndCreationTime)
{
    // This seeds the five default tags, and Research is one of them.
    tags.ensureDefaultTags();
    const Tag research = named(QStringLiteral("Research"));
    model.beginEdit(research);
    ASSERT_TRUE(model.editingTag());
    EXPECT_EQ(model.draft().name(), "Research");
    EXPECT_EQ(model.draft().icon(), "magnifyingglass.circle");
    EXPECT_EQ(model.draft().color(), "indigo");

    // Moving the clock 60 seconds makes updatedAt differ from createdAt, so the test can tell that
    // the edit kept the old creation time.
    env.time.advance(60000);
    model.saveEdit(QStringLiteral("Reading"), QStringLiteral("bookmark"), QStringLiteral("green"));
    EXPECT_FALSE(model.editingTag());
    const Tag reading = named(QStringLiteral("Reading"));
    EXPECT_EQ(reading.id, research.id);
    EXPECT_EQ(reading.createdAt, research.createdAt);
    EXPECT_EQ(reading.updatedAt, env.time.now());
    // Research is gone and Reading sorts last, which shows the rename replaced the row instead of
    // adding one.
    EXPECT_EQ(names(), (QStringList{"Bug", "General", "Idea", "Prompt", "Reading"}));
    // The draft keeps what the editor showed.
    EXPECT_EQ(model.draft().name(), "Research");
}

TEST_F(TagManagementViewModelTest, DeletingAsksFirstAndCancelKeepsTheTag)
{
    tags.ensureDefaultTags();
    const Tag idea = named(QStringLiteral("Idea"));
    model.requestDelete(idea);
    EXPECT_TRUE(model.showingDeleteConfirmation());
    // The message quotes the tag's own name.
    EXPECT_EQ(model.deleteConfirmationMessage(), "Are you sure you want to delete 'Idea'? This will remove it from all notes and tasks.");

    model.closeDeleteConfirmation();
    EXPECT_FALSE(model.showingDeleteConfirmation());
    EXPECT_TRUE(names().contains("Idea"));

    model.requestDelete(idea);
    model.confirmDelete();
    model.closeDeleteConfirmation();
    // After a confirmed delete and close, no tag is left pending.
    EXPECT_FALSE(model.tagToDelete());
    EXPECT_FALSE(names().contains("Idea"));
    // The deleted default is recorded under its lower-case name.
    EXPECT_TRUE(tags.deletedDefaultTags().contains("idea"));
    // A confirmation with no tag left does nothing.
    model.confirmDelete();
    // Four of the five defaults remain, so the repeated confirm removed nothing.
    EXPECT_EQ(names().size(), 4);
}

} // namespace
