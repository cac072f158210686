// An alert's wait ends on every way the alert goes, with the button chosen or none, and the box is
// deleted: the sanitizers of the test build report a coroutine frame or a box left behind.
#include "AwaitTask.h"
#include "TestSupport.h"

#include "ui/kit/AlertWindows.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <ostream>

namespace {

// The five ways an open alert can go away; each becomes one instance of the parameterised test
// below.
enum class AlertWay { firstButton, escape, windowCloseButton, parentDeleted, presenterEnds };

// One parameter: a name that becomes the test's suffix, the way the alert is ended, and the answer
// its wait must give, which is the chosen button's index or -1 when no button was chosen.
struct AlertEnding {
    const char* name;
    AlertWay ending;
    int answer;
};

// Lets GoogleTest print a parameter by its name instead of its raw bytes in failure messages.
void PrintTo(const AlertEnding& ending, std::ostream* out)
{
    *out << ending.name;
}

class AlertWindowsEnding : public ::testing::TestWithParam<AlertEnding> {};

} // namespace

TEST_P(AlertWindowsEnding, TheWaitEndsWithTheAnswerAndTheBoxIsDeleted)
{
    const AlertEnding& alertEnding = GetParam();
    auto parent = std::make_unique<QWidget>();
    auto windows = std::make_unique<AlertWindows>();
    // The box is a child of parent, so resetting parent in the parentDeleted case deletes the box
    // along with it.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Title"), QStringLiteral("Text"), QMessageBox::NoButton, parent.get());
    // Buttons are added in order, so Open is index 0 and Cancel, the RejectRole button, is index
    // 1.
    QPushButton* open = box->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The guarded pointer turns null once the box is deleted, which lets the test see the box go
    // without touching a dangling pointer.
    const QPointer<QMessageBox> shown(box);

    const auto outcome = testsupport::startTask(windows->open(box));
    // The box must already be shown as soon as open starts, before any event is processed.
    ASSERT_TRUE(box->isVisible());
    testsupport::processEvents();
    // Processing events alone must not end the wait; only one of the endings below may.
    ASSERT_FALSE(outcome->finished);

    switch (alertEnding.ending) {
    case AlertWay::firstButton:
        open->click();
        break;
    case AlertWay::escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case AlertWay::windowCloseButton:
        box->close();
        break;
    case AlertWay::parentDeleted:
        parent.reset();
        break;
    case AlertWay::presenterEnds:
        windows.reset();
        break;
    }
    // The condition is polled until both the wait has ended and the box is gone, with 10000 as the
    // limit.
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->finished && shown.isNull(); }, 10000));
    ASSERT_TRUE(outcome->value.has_value());
    EXPECT_EQ(*outcome->value, alertEnding.answer);
}

// Open answers 0 and Escape picks Cancel at index 1, while the three endings without a click
// answer -1; the last argument names each instance by its name field, e.g.
// EveryWay/AlertWindowsEnding.TheWaitEndsWithTheAnswerAndTheBoxIsDeleted/Escape.
INSTANTIATE_TEST_SUITE_P(EveryWay, AlertWindowsEnding,
                         ::testing::Values(AlertEnding{"FirstButton", AlertWay::firstButton, 0}, AlertEnding{"Escape", AlertWay::escape, 1},
                                           AlertEnding{"WindowCloseButton", AlertWay::windowCloseButton, -1},
                                           AlertEnding{"ParentDeleted", AlertWay::parentDeleted, -1},
                                           AlertEnding{"PresenterEnds", AlertWay::presenterEnds, -1}),
                         [](const ::testing::TestParamInfo<AlertEnding>& info) { return std::string(info.param.name); });

// Alerts open side by side end one by one, and all that are left with the presenter.
TEST(AlertWindows, ThePresenterEndsEveryAlertStillOpen)
{
    auto windows = std::make_unique<AlertWindows>();
    QList<QPointer<QMessageBox>> boxes;
    QList<std::shared_ptr<testsupport::TaskOutcome<int>>> outcomes;
    for (int i = 0; i < 3; ++i) {
        // These boxes have no parent, so only a click or the presenter can end them.
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Title"), QStringLiteral("Alert %1").arg(i), QMessageBox::NoButton);
        box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        boxes.append(box);
        outcomes.append(testsupport::startTask(windows->open(box)));
    }
    // Clicking the middle box's only button must end just that wait, with answer 0, and leave the
    // other two pending.
    boxes.at(1)->buttons().first()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcomes.at(1)->finished && boxes.at(1).isNull(); }, 10000));
    EXPECT_EQ(outcomes.at(1)->value, 0);
    EXPECT_FALSE(outcomes.at(0)->finished || outcomes.at(2)->finished);

    // The checks run straight after the reset with no event processing, so destroying the
    // presenter must itself end the two remaining waits with -1 and delete their boxes.
    windows.reset();
    for (int i : {0, 2}) {
        EXPECT_TRUE(boxes.at(i).isNull());
        EXPECT_TRUE(outcomes.at(i)->finished);
        EXPECT_EQ(outcomes.at(i)->value, -1);
    }
}
