// The Dictionary and Replacements pages offscreen over a real settings file: what a user types
// and clicks, the list states, two open pages in step, and each page rendered in light and dark.
#include "ScreenRender.h"
#include "StoreEnvironment.h"
#include "TestSupport.h"

#include "library/DictionaryViewModel.h"
#include "library/VocabularyReplacementsViewModel.h"
#include "library/views/DictionaryView.h"
#include "library/views/TagSheetControls.h"
#include "library/views/VocabularyReplacementsView.h"
#include "names/UserDefaultsKeys.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::processEvents;

namespace {

class WordListPagesTest : public ::testing::Test {
protected:
    void render(QWidget* page, const QString& name)
    {
        page->resize(640, 720);
        page->show();
        for (const bool dark : {false, true}) {
            KitAppearance::apply(page, dark ? Appearance::dark : Appearance::light);
            processEvents();
            EXPECT_TRUE(screenrender::savePng(page, name + (dark ? "-dark.png" : "-light.png")));
            EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(page) + screenrender::unnamedControls(page)), "") << name.toStdString();
        }
    }

    testsupport::StoreEnvironment env;
};

TEST_F(WordListPagesTest, DictionaryAddsSearchesAndDeletesWords)
{
    DictionaryView page(env.defaults, env.notifications);
    page.show();
    EXPECT_EQ(page.messageLabel()->text(), "No dictionary words added yet.");
    EXPECT_FALSE(page.countLabel()->isVisibleTo(&page));
    EXPECT_FALSE(page.addButton()->isEnabled());

    QTest::keyClicks(page.wordField(), QStringLiteral("   "));
    EXPECT_FALSE(page.addButton()->isEnabled());
    page.wordField()->clear();
    QTest::keyClicks(page.wordField(), QStringLiteral("  Kubernetes "));
    // Return adds nothing; only the button does.
    QTest::keyClick(page.wordField(), Qt::Key_Return);
    EXPECT_FALSE(env.defaults.hasStoredValue(QString::fromLatin1(UserDefaultsKeys::localDictionaryWords)));
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_EQ(page.wordField()->text(), "");
    EXPECT_EQ(page.shownWords(), (QStringList{"Kubernetes"}));
    EXPECT_EQ(page.countLabel()->text(), "1 words");
    page.viewModel().setInput(QStringLiteral("Grafana"));
    page.viewModel().addEntry();
    render(&page, QStringLiteral("dictionary"));

    // The search is not trimmed; a search without matches keeps the header with its count of 0.
    QTest::keyClicks(page.searchField(), QStringLiteral("KUBE"));
    EXPECT_EQ(page.shownWords(), (QStringList{"Kubernetes"}));
    EXPECT_TRUE(page.clearSearchButton()->isVisibleTo(&page));
    QTest::keyClick(page.searchField(), Qt::Key_Space);
    EXPECT_EQ(page.messageLabel()->text(), "No dictionary words match your search.");
    EXPECT_EQ(page.countLabel()->text(), "0 words");
    QTest::mouseClick(page.clearSearchButton(), Qt::LeftButton);
    EXPECT_EQ(page.searchField()->text(), "");
    EXPECT_FALSE(page.clearSearchButton()->isVisibleTo(&page));
    EXPECT_EQ(page.shownWords(), (QStringList{"Kubernetes", "Grafana"}));

    // A second page (the settings window's) follows every change, and the other way round.
    DictionaryView second(env.defaults, env.notifications);
    QTest::mouseClick(page.deleteButton(0), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(page.shownWords(), (QStringList{"Grafana"}));
    EXPECT_EQ(second.shownWords(), (QStringList{"Grafana"}));
    second.viewModel().setInput(QStringLiteral("Loki"));
    second.viewModel().addEntry();
    EXPECT_EQ(page.shownWords(), (QStringList{"Grafana", "Loki"}));
}

TEST_F(WordListPagesTest, ReplacementsShowTheirStatesAndCutLongTexts)
{
    VocabularyReplacementsView page(env.defaults, env.notifications);
    page.show();
    EXPECT_EQ(page.messageLabel()->text(), "No replacements added yet.");
    EXPECT_EQ(page.countLabel(), nullptr);
    EXPECT_FALSE(page.addButton()->isEnabled());
    EXPECT_FALSE(page.cancelButton()->isVisibleTo(&page));

    QTest::keyClicks(page.inputField(), QStringLiteral(" dash dash "));
    QTest::keyClicks(page.replacementField(), QStringLiteral(" --"));
    EXPECT_TRUE(page.addButton()->isEnabled());
    QTest::keyClick(page.replacementField(), Qt::Key_Return);
    EXPECT_TRUE(page.viewModel().entries().isEmpty());
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_EQ(page.inputField()->text(), "");
    EXPECT_EQ(page.replacementField()->text(), "");
    EXPECT_EQ(page.shownRules(), (QStringList{"dash dash→--"}));

    const QString address = QStringLiteral("Flat 4, 221 Long Street Name That Goes On, Some Town, Some County, AB12 3CD, United Kingdom");
    page.viewModel().setInput(QStringLiteral("addr"));
    page.viewModel().setReplacement(address);
    page.viewModel().addEntry();
    EXPECT_EQ(page.countLabel()->text(), "2 replacements");
    render(&page, QStringLiteral("replacements"));
    auto* cut = page.listArea()->findChildren<KitLabel*>(QStringLiteral("replacementsView.replacement")).at(1);
    EXPECT_EQ(cut->text(), address);
    EXPECT_EQ(cut->toolTip(), address);
    EXPECT_EQ(cut->elideMode(), Qt::ElideRight);

    QTest::keyClicks(page.searchField(), QStringLiteral("--"));
    EXPECT_EQ(page.shownRules(), (QStringList{"dash dash→--"}));
    EXPECT_EQ(page.countLabel()->text(), "1 replacements");
    QTest::keyClicks(page.searchField(), QStringLiteral("x"));
    EXPECT_EQ(page.messageLabel()->text(), "No replacements match your search.");
    EXPECT_EQ(page.countLabel(), nullptr);
    QTest::mouseClick(page.clearSearchButton(), Qt::LeftButton);

    QTest::mouseClick(page.deleteButton(0), Qt::LeftButton);
    processEvents();
    QTest::mouseClick(page.deleteButton(0), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(page.messageLabel()->text(), "No replacements added yet.");
    EXPECT_EQ(env.defaults.dataValue(QString::fromLatin1(UserDefaultsKeys::localVocabularyReplacements)), "[]");
}

} // namespace
