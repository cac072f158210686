/*
 * Drives the statistics screen as a user would, over the stores of StatisticsFixture. showAndLoad
 * shows a view, waits for the model's first load and jumps the fade to its end. latest finds the
 * dialogs the screen opens as separate windows. The tests check the fade-in and how its overlay
 * blends over the screen, the figures and chart after loading, the card links, export, import and
 * reset. They also check that screenshots in both appearances show no clipped text or unnamed
 * controls.
 */
#include "ScreenRender.h"
#include "StatisticsFixture.h"

#include "activity/views/ActivityDailyChart.h"
#include "activity/views/ActivityView.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

using testsupport::waitUntil;

namespace {

using Backup = ActivityViewModel::Backup;

class ActivityViewTest : public StatisticsFixture {
protected:
    // Shows the screen and waits for its first load; the fade is run to its end.
    void showAndLoad(ActivityView& view)
    {
        // Sized before showing, so the first load lays out at the final size.
        view.resize(900, 640);
        settle(view.model(), [&] { view.show(); });
        ASSERT_TRUE(view.model().isDataLoaded());
        // Setting the current time to the duration ends the fade at once, without waiting on the
        // animation clock.
        view.fade()->setCurrentTime(view.fade()->duration());
        testsupport::processEvents();
    }

    template<typename T>
    T* latest(const QString& name)
    {
        // Keeps the last visible top-level widget of type T with that object name met in the walk,
        // or nullptr when none is shown. The visibility check skips dialogs that are already
        // closed.
        T* found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<T*>(widget); candidate && candidate->objectName() == name && candidate->isVisible())
                found = candidate;
        }
        return found;
    }
};

TEST_F(ActivityViewTest, FadesInWithTheFiguresAndTheChart)
{
    dictate(words(120), 30.0);
    // The clock moves three days back, so the 40 words land on a different day: two chart entries
    // and 160 words in all, with today's 120 last.
    env.time.advance(-3 * 24 * 3600 * 1000LL);
    dictate(words(40), 10.0);
    fillNotesAndTasks();

    ActivityView view(makeModel());
    // Before its first appearance: the empty space for the chart, the empty figures, and the
    // overlay at full opacity.
    EXPECT_FALSE(view.chartPlaceholder()->isHidden());
    // Nothing has loaded yet, so the figures show their zero forms.
    EXPECT_TRUE(view.chart()->isHidden());
    EXPECT_EQ(view.wordCountLabel()->text(), QStringLiteral("0 words"));
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("00h 00m 00s"));

    // The fade waits on the tests' animation clock until it is moved on.
    const auto fading = [&] { return view.fadeOverlay()->isVisible() && view.fade()->state() == QAbstractAnimation::Running; };
    view.resize(900, 640);
    settle(view.model(), [&] { view.show(); });
    EXPECT_TRUE(fading());
    // The fade only advances when the tests' animation clock is moved, here by its whole duration.
    testsupport::advanceAnimations(view.fade()->duration());
    EXPECT_FALSE(view.fadeOverlay()->isVisible());
    EXPECT_TRUE(view.chartPlaceholder()->isHidden());
    EXPECT_TRUE(view.chart()->isVisible());
    EXPECT_EQ(view.chart()->data().size(), 2);
    EXPECT_EQ(view.chart()->chartData().constLast().wordCount, 120);
    EXPECT_EQ(view.wordCountLabel()->text(), QStringLiteral("160 words"));
    // These come from fillNotesAndTasks: two lists holding three notes, and one of three tasks
    // done, which rounds to 33%.
    EXPECT_EQ(view.valueLabel(Backup::notes)->text(), QStringLiteral("projects 2, notes 3"));
    EXPECT_EQ(view.summaryLabel(Backup::notes)->text(), QStringLiteral("Custom voice notes & prompts"));
    EXPECT_EQ(view.valueLabel(Backup::tasks)->text(), QStringLiteral("lists 1, tasks 3"));
    EXPECT_EQ(view.summaryLabel(Backup::tasks)->text(), QStringLiteral("Task completion rate: 33%"));

    // Shown again: the fade replays and both reads run again.
    view.hide();
    // Dictated while hidden, so the 170 words can only appear if showing the view again reads the
    // statistics anew.
    dictate(words(10), 3.0);
    settle(view.model(), [&] { view.show(); });
    EXPECT_TRUE(fading());
    EXPECT_EQ(view.wordCountLabel()->text(), QStringLiteral("170 words"));
}

TEST_F(ActivityViewTest, TheFadeLaysItsColourOverTheScreenAtItsOpacity)
{
    dictate(words(120), 30.0);
    fillNotesAndTasks();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        // The overlay's colour for each appearance, checked against the pixels the grab shows.
        const QColor colour = appearance == Appearance::dark ? QColor(0x19, 0x19, 0x1B) : QColor(0xFE, 0xFE, 0xFE);
        ActivityView view(makeModel());
        KitAppearance::apply(&view, appearance);
        showAndLoad(view);
        // A point on the lifetime card, as the screen shows it once the fade is over.
        const QPoint spot = view.wordCountLabel()->mapTo(&view, view.wordCountLabel()->rect().center());
        // The settled pixel is the "under" value in the blend below.
        const QColor shown = view.grab().toImage().pixelColor(spot);

        // Shown again, the screen fades in again; the fade is stepped by hand.
        view.hide();
        settle(view.model(), [&] { view.show(); });
        ASSERT_EQ(view.fade()->state(), QAbstractAnimation::Running);
        // Paused, so only setCurrentTime moves the fade. The fade is sampled at 0, a quarter and
        // half of its duration.
        view.fade()->pause();
        for (const int time : {0, view.fade()->duration() / 4, view.fade()->duration() / 2}) {
            view.fade()->setCurrentTime(time);
            const qreal opacity = view.fadeOverlay()->property("opacity").toReal();
            const QColor seen = view.grab().toImage().pixelColor(spot);
            // A straight alpha blend of overlay over screen. For example, opacity 0.5 with 254
            // over 32 gives qRound(127 + 16) = 143; each channel may differ by 3.
            const auto blend = [&](int over, int under) { return qRound(opacity * over + (1 - opacity) * under); };
            SCOPED_TRACE(time);
            EXPECT_NEAR(seen.red(), blend(colour.red(), shown.red()), 3);
            EXPECT_NEAR(seen.green(), blend(colour.green(), shown.green()), 3);
            EXPECT_NEAR(seen.blue(), blend(colour.blue(), shown.blue()), 3);
            if (time == 0) {
                // At time 0 the overlay is expected fully opaque, so the pixel must equal its
                // colour exactly.
                EXPECT_EQ(seen.rgb(), colour.rgb()) << "at first the colour hides the screen";
            }
        }
        view.fade()->setCurrentTime(view.fade()->duration());
        EXPECT_FALSE(view.fadeOverlay()->isVisible());
    }
}

TEST_F(ActivityViewTest, CardsLinkBackUpRestoreAndReset)
{
    fillNotesAndTasks();
    dictate(words(50), 12.0);
    ActivityView view(makeModel());
    showAndLoad(view);

    QList<QVariant> pages;
    // Records the object of each NavigateToTab notification, which is the tab the screen asks to
    // open.
    env.notifications.addObserver(QStringLiteral("NavigateToTab"), nullptr, [&](const Notification& n) { pages.append(n.object); });
    // The "Export" word is a label: clicking it does nothing. The link's whole area opens the page.
    for (KitLabel* word : view.findChildren<KitLabel*>()) {
        // Clicks on the plain Export and Import words must add nothing to pages.
        if (word->text() == QLatin1String("Export") || word->text() == QLatin1String("Import"))
            QTest::mouseClick(word, Qt::LeftButton);
    }
    QAbstractButton* notesLink = view.manageLink(Backup::notes);
    // Clicked 4 pixels inside the bottom-right corner, so the link's whole area must react, not
    // only its text.
    QTest::mouseClick(notesLink, Qt::LeftButton, {}, QPoint(notesLink->width() - 4, notesLink->height() - 4));
    QTest::mouseClick(view.summaryLabel(Backup::tasks), Qt::LeftButton);
    // Exactly two: the notes link and the tasks summary label, in that order.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].value<SidebarTab>(), SidebarTab::notesV4);
    EXPECT_EQ(pages[1].value<SidebarTab>(), SidebarTab::tasks);

    // Export through the save panel the button opens; the panel offers the backup's name.
    const QString path = env.folder.filePath(QStringLiteral("backup.json"));
    QTest::mouseClick(view.exportButton(Backup::notes), Qt::LeftButton);
    auto* save = latest<QFileDialog>(QStringLiteral("activityView.exportDialog"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->windowTitle(), QStringLiteral("Export Notes"));
    // section(-1) keeps the text after the last slash, which is the file name the panel proposes.
    EXPECT_EQ(save->selectedFiles().value(0).section(QLatin1Char('/'), -1), QStringLiteral("quillvoice_notes.json"));
    // Emitting fileSelected directly does what choosing a file in the panel does, with no user
    // input.
    emit save->fileSelected(path);
    save->close();
    ASSERT_TRUE(QFile::exists(path));

    // A restore from a file that is not a backup: the alert says so and the notes stay.
    const QString before = notesShape();
    const QString wrong = env.folder.filePath(QStringLiteral("wrong.json"));
    // Valid JSON whose notes field is a number, so the import must fail and raise the alert.
    writeFile(wrong, R"({"notes": 3})");
    QTest::mouseClick(view.importButton(Backup::notes), Qt::LeftButton);
    auto* open = latest<QFileDialog>(QStringLiteral("activityView.importDialog"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->windowTitle(), QStringLiteral("Import Notes"));
    emit open->fileSelected(wrong);
    open->close();
    auto* alert = view.findChild<QMessageBox*>(QStringLiteral("activityView.errorAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(alert->text(), QStringLiteral("Failed to import notes."));
    EXPECT_FALSE(alert->informativeText().isEmpty());
    alert->findChild<QPushButton*>(QStringLiteral("activityView.errorAlert.ok"))->click();
    EXPECT_EQ(notesShape(), before);

    // The backup restores the notes and the card follows without leaving the screen.
    changeNotesAndTasks();
    // After the extra note the card shows 4. Reloading first proves that the later 3 comes from
    // the restore.
    settle(view.model(), [&] { view.model().reloadStats(); });
    EXPECT_EQ(view.valueLabel(Backup::notes)->text(), QStringLiteral("projects 2, notes 4"));
    QTest::mouseClick(view.importButton(Backup::notes), Qt::LeftButton);
    open = latest<QFileDialog>(QStringLiteral("activityView.importDialog"));
    ASSERT_NE(open, nullptr);
    // Inside settle because the restore starts reads that update the card.
    settle(view.model(), [&] { emit open->fileSelected(path); });
    open->close();
    EXPECT_EQ(notesShape(), before);
    EXPECT_EQ(view.valueLabel(Backup::notes)->text(), QStringLiteral("projects 2, notes 3"));

    // Reset: Cancel changes nothing; Reset empties the figures and the chart.
    QTest::mouseClick(view.resetButton(), Qt::LeftButton);
    auto* confirm = view.findChild<QMessageBox*>(QStringLiteral("activityView.resetConfirmation"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Reset Statistics"));
    // Cancel leaves the statistics alone, so the word count still reads 50.
    confirm->findChild<QAbstractButton*>(QStringLiteral("activityView.resetConfirmation.cancel"))->click();
    testsupport::processEvents();
    EXPECT_EQ(view.wordCountLabel()->text(), QStringLiteral("50 words"));
    QTest::mouseClick(view.resetButton(), Qt::LeftButton);
    confirm = view.findChild<QMessageBox*>(QStringLiteral("activityView.resetConfirmation"));
    ASSERT_NE(confirm, nullptr);
    settle(view.model(), [&] { confirm->findChild<QAbstractButton*>(QStringLiteral("activityView.resetConfirmation.reset"))->click(); });
    EXPECT_EQ(view.wordCountLabel()->text(), QStringLiteral("0 words"));
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("00h 00m 00s"));
    // The chart's data may clear after the figures do, so this waits rather than checking once.
    ASSERT_TRUE(waitUntil([&] { return view.chart()->data().isEmpty(); }));
    // With no days, the word axis falls back to 100.
    EXPECT_EQ(ActivityDailyChart::yAxisMaximum(view.chart()->chartData()), 100);
}

TEST_F(ActivityViewTest, RendersInLightAndDarkWithoutCutText)
{
    fillNotesAndTasks();
    // Days 0, 3, 6, 9 and 12 back, with 60, 180, 300, 420 and 540 words, all within the chart's
    // fourteen days.
    for (int day = 0; day < 14; day += 3) {
        env.time.set(QDateTime(QDate::currentDate().addDays(-day), QTime(12, 0), Qt::LocalTime));
        dictate(words(60 + day * 40), 25.0);
    }
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ActivityView view(makeModel());
        KitAppearance::apply(&view, appearance);
        for (const QSize size : {QSize(900, 640), QSize(700, 460)}) {
            view.resize(size);
            // Shown once per appearance; the second size is applied to the view while it is
            // already visible.
            if (!view.isVisible())
                showAndLoad(view);
            // A new width may move the time under its caption; the layouts settle over a few passes.
            for (int pass = 0; pass < 5; ++pass)
                testsupport::processEvents();
            const QString name = QStringLiteral("statistics-%1-%2x%3")
                                     .arg(appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(screenrender::savePng(&view, name + QStringLiteral(".png")));
            EXPECT_TRUE(screenrender::savePng(&view, name + QStringLiteral("@2x.png"), 2.0));
            // An empty listing means no text was clipped at this size.
            EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&view)), "") << name.toStdString();
            EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(&view)), "") << name.toStdString();
        }
    }
}

} // namespace
