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
#include "library/views/WordListRows.h"
#include "names/UserDefaultsKeys.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testsupport::processEvents;

namespace {

// A failed ASSERT here returns from this helper only, and the calling test goes on. The click
// lands on the viewport at the rect's centre, so deleteButtonRect must be in viewport coordinates.
void clickDelete(WordListRows* rows, int row)
{
    ASSERT_TRUE(rows->deleteButtonRect(row).isValid()) << row;
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->deleteButtonRect(row).center());
}

class WordListPagesTest : public ::testing::Test {
protected:
    // The fixed 640×720 size gives every render the same frame. Each appearance is applied and its
    // events processed before saving "<name>-light.png" or "<name>-dark.png". The name is streamed
    // out if clipped texts or controls without names turn up.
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
    // When the list is empty, the count is hidden rather than removed; the replacements page does
    // the opposite.
    EXPECT_EQ(page.messageLabel()->text(), "No dictionary words added yet.");
    EXPECT_FALSE(page.countLabel()->isVisibleTo(&page));
    EXPECT_FALSE(page.addButton()->isEnabled());

    QTest::keyClicks(page.wordField(), QStringLiteral("   "));
    EXPECT_FALSE(page.addButton()->isEnabled());
    page.wordField()->clear();
    // The word is typed with spaces around it. After the button click it is shown trimmed and the
    // field is cleared.
    QTest::keyClicks(page.wordField(), QStringLiteral("  Kubernetes "));
    // Return adds nothing; only the button does.
    QTest::keyClick(page.wordField(), Qt::Key_Return);
    // With no stored value under the key, Return has written nothing to the settings.
    EXPECT_FALSE(env.defaults.hasStoredValue(QString::fromLatin1(UserDefaultsKeys::localDictionaryWords)));
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_EQ(page.wordField()->text(), "");
    EXPECT_EQ(page.shownWords(), (QStringList{"Kubernetes"}));
    EXPECT_EQ(page.countLabel()->text(), "1 words");
    // This entry goes in through the view model, without the fields, and the page still shows it.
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
    // Words appear in the order they were added, not sorted: Kubernetes before Grafana.
    EXPECT_EQ(page.shownWords(), (QStringList{"Kubernetes", "Grafana"}));

    // A second page (the settings window's) follows every change, and the other way round.
    DictionaryView second(env.defaults, env.notifications);
    // Deleting Kubernetes on the first page updates the second page, which was built after the
    // earlier changes.
    clickDelete(page.rows(), 0);
    processEvents();
    EXPECT_EQ(page.shownWords(), (QStringList{"Grafana"}));
    EXPECT_EQ(second.shownWords(), (QStringList{"Grafana"}));
    second.viewModel().setInput(QStringLiteral("Loki"));
    second.viewModel().addEntry();
    // The word added on the second page appears on the first, after Grafana.
    EXPECT_EQ(page.shownWords(), (QStringList{"Grafana", "Loki"}));
}

TEST_F(WordListPagesTest, ReplacementsShowTheirStatesAndCutLongTexts)
{
    VocabularyReplacementsView page(env.defaults, env.notifications);
    page.show();
    EXPECT_EQ(page.messageLabel()->text(), "No replacements added yet.");
    // With no entries, countLabel() returns null.
    EXPECT_EQ(page.countLabel(), nullptr);
    EXPECT_FALSE(page.addButton()->isEnabled());
    EXPECT_FALSE(page.cancelButton()->isVisibleTo(&page));

    QTest::keyClicks(page.inputField(), QStringLiteral(" dash dash "));
    QTest::keyClicks(page.replacementField(), QStringLiteral(" --"));
    EXPECT_TRUE(page.addButton()->isEnabled());
    // Both fields are filled and the button is enabled, yet Return adds nothing.
    QTest::keyClick(page.replacementField(), Qt::Key_Return);
    EXPECT_TRUE(page.viewModel().entries().isEmpty());
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_EQ(page.inputField()->text(), "");
    EXPECT_EQ(page.replacementField()->text(), "");
    // The rule is shown with both sides trimmed and joined by an arrow with no spaces. The
    // screen-reader name further down uses spaced arrows.
    EXPECT_EQ(page.shownRules(), (QStringList{"dash dash→--"}));

    const QString address = QStringLiteral("Flat 4, 221 Long Street Name That Goes On, Some Town, Some County, AB12 3CD, United Kingdom");
    page.viewModel().setInput(QStringLiteral("addr"));
    page.viewModel().setReplacement(address);
    page.viewModel().addEntry();
    EXPECT_EQ(page.countLabel()->text(), "2 replacements");
    render(&page, QStringLiteral("replacements"));
    // The long text is cut to its cell, with the whole text as hover help.
    WordListRows* rows = page.rows();
    // Row 1, column 1 is the address's replacement cell. It is narrower than the text's full
    // advance, so the text must be cut.
    EXPECT_LT(rows->textRect(1, 1).width(), rows->fontMetrics().horizontalAdvance(address));
    const QPoint overCut = rows->textRect(1, 1).center();
    // A tooltip help event is sent at the cell's centre, with the global position mapped from the
    // viewport. The tooltip holds the whole address.
    QHelpEvent hover(QEvent::ToolTip, overCut, rows->viewport()->mapToGlobal(overCut));
    QCoreApplication::sendEvent(rows->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), address);
    // Hiding the tooltip keeps it from carrying over into later checks.
    QToolTip::hideText();

    // "--" matches only the first rule's replacement, so the search covers the replacement side as
    // well. The count drops to 1.
    QTest::keyClicks(page.searchField(), QStringLiteral("--"));
    EXPECT_EQ(page.shownRules(), (QStringList{"dash dash→--"}));
    EXPECT_EQ(page.countLabel()->text(), "1 replacements");
    // The search becomes "--x" and matches nothing. The count label goes away entirely, unlike the
    // dictionary's "0 words".
    QTest::keyClicks(page.searchField(), QStringLiteral("x"));
    EXPECT_EQ(page.messageLabel()->text(), "No replacements match your search.");
    EXPECT_EQ(page.countLabel(), nullptr);
    QTest::mouseClick(page.clearSearchButton(), Qt::LeftButton);

    clickDelete(page.rows(), 0);
    processEvents();
    // After the first delete, the remaining rule moves up to row 0.
    clickDelete(page.rows(), 0);
    processEvents();
    EXPECT_EQ(page.messageLabel()->text(), "No replacements added yet.");
    // Once the last rule is deleted, the key holds "[]" and is not removed.
    EXPECT_EQ(env.defaults.dataValue(QString::fromLatin1(UserDefaultsKeys::localVocabularyReplacements)), "[]");
}

// The rows by keyboard and screen reader, on both pages: Tab lands on the first row, Down moves
// along, Space deletes the row in focus and the keyboard stays on the row that took its place;
// a change made on another page (the settings window's) leaves it there too. A screen reader
// reads each row by its texts and can press its delete button.
TEST_F(WordListPagesTest, RowsServeTheKeyboardAndScreenReaders)
{
    // The window does not own the layout's pages until addWidget reparents them. After that, the
    // window deletes both pages.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* replacements = new VocabularyReplacementsView(env.defaults, env.notifications);
    auto* dictionary = new DictionaryView(env.defaults, env.notifications);
    column->addWidget(replacements);
    column->addWidget(dictionary);
    // 1400 pixels of height leaves room for both pages in the column.
    window.resize(640, 1400);
    window.show();
    window.activateWindow();
    // The window must be active for the setFocus and key clicks below to reach the rows.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Both pages get addr, phone, sig and web, in that order. Each replacement is its input in
    // upper case.
    for (const QString& input : {QStringLiteral("addr"), QStringLiteral("phone"), QStringLiteral("sig"), QStringLiteral("web")}) {
        replacements->viewModel().setInput(input);
        replacements->viewModel().setReplacement(input.toUpper());
        replacements->viewModel().addEntry();
        dictionary->viewModel().setInput(input);
        dictionary->viewModel().addEntry();
    }
    // These pages are never shown. They share env's settings with the pages above and stand in for
    // a second window.
    VocabularyReplacementsView otherReplacements(env.defaults, env.notifications);
    DictionaryView otherDictionary(env.defaults, env.notifications);

    // The lambdas capture by reference. The pages and other views they use are locals that outlive
    // the loop.
    const struct {
        const char* page;
        WordListRows* rows;
        std::function<QStringList()> shown;
        std::function<void()> addElsewhere;
        QString firstRowName;
    } pages[] = {{"replacements", replacements->rows(), [&] { return replacements->shownRules(); },
                  [&] {
                      otherReplacements.viewModel().setInput(QStringLiteral("brb"));
                      otherReplacements.viewModel().addEntry();
                  },
                  QStringLiteral("addr → ADDR")},
                 {"dictionary", dictionary->rows(), [&] { return dictionary->shownWords(); },
                  [&] {
                      otherDictionary.viewModel().setInput(QStringLiteral("brb"));
                      otherDictionary.viewModel().addEntry();
                  },
                  QStringLiteral("addr")}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        WordListRows* rows = page.rows;
        // Focus by Tab reason makes row 0 current.
        rows->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(rows->hasFocus());
        EXPECT_EQ(rows->currentIndex().row(), 0);
        QTest::keyClick(rows, Qt::Key_Down);
        EXPECT_EQ(rows->currentIndex().row(), 1);
        // Space deletes "phone" at row 1. The current row stays at 1, which is now "sig".
        QTest::keyClick(rows, Qt::Key_Space);
        processEvents();
        ASSERT_EQ(page.shown().size(), 3);
        EXPECT_FALSE(page.shown().join(QLatin1Char(' ')).contains(QStringLiteral("phone")));
        EXPECT_EQ(rows->currentIndex().row(), 1);
        EXPECT_EQ(rows->rows().at(1).texts.first(), "sig");

        // A "brb" added on the other page makes four rows again, and focus and the current row
        // stay where they were.
        page.addElsewhere();
        processEvents();
        EXPECT_EQ(page.shown().size(), 4);
        EXPECT_TRUE(rows->hasFocus());
        EXPECT_EQ(rows->currentIndex().row(), 1);

        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->childCount(), 4);
        QAccessibleInterface* first = list->child(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->role(), QAccessible::ListItem);
        // The first row is still "addr". Its name is the rule with a spaced arrow, or the word
        // alone.
        EXPECT_EQ(first->text(QAccessible::Name), page.firstRowName);
        QAccessibleInterface* remove = first->child(0);
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->role(), QAccessible::Button);
        EXPECT_EQ(remove->text(QAccessible::Name), "Delete addr");
        // The list's focus child is the delete button of row 1, the row that has the keyboard.
        EXPECT_EQ(list->focusChild(), list->child(1)->child(0));
        // Pressing addr's delete button leaves three rows: sig, web and brb, so "sig" comes first.
        remove->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        processEvents();
        EXPECT_EQ(page.shown().size(), 3);
        EXPECT_EQ(rows->rows().first().texts.first(), "sig");
    }
}

} // namespace
