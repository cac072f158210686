// The real program's main window as a screen reader finds it: read over the AT-SPI accessibility
// bus of the desktop session, from outside the process. The sidebar's destinations are page tabs
// with their names, every control that shows has a name, and pressing a tab through the bus
// opens its page. In an open meeting's Meeting tab the chat composer and the column handles are
// named, and a handle moves its column through the bus; the program then quits cleanly with the
// meeting open.
#include "platform/linux/AtspiSupport.h"

#include "AppProcess.h"
#include "FinishedHome.h"
#include "TestSupport.h"

#include "meeting/model/MeetingLibrary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <chrono>
#include <future>
#include <optional>

using AtspiSupport::Ref;

namespace {

// One element of the tree, as AT-SPI reports it.
struct Element {
    QString role;
    QString name;
    bool showing = false;
};

QString owned(gchar* text)
{
    const QString result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

Element describe(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    Element element;
    element.role = owned(atspi_accessible_get_role_name(accessible, &error));
    g_clear_error(&error);
    element.name = owned(atspi_accessible_get_name(accessible, &error));
    g_clear_error(&error);
    element.showing = AtspiSupport::hasState(accessible, ATSPI_STATE_SHOWING);
    return element;
}

// Depth first through `accessible`, at most `budget` elements in all; `visit` answers true to stop.
bool walk(AtspiAccessible* accessible, int depth, int& budget, const std::function<bool(AtspiAccessible*, const Element&)>& visit)
{
    if (depth > 40 || --budget < 0)
        return false;
    if (visit(accessible, describe(accessible)))
        return true;
    const int children = AtspiSupport::childCount(accessible);
    for (int i = 0; i < children; ++i) {
        const Ref<AtspiAccessible> child = AtspiSupport::child(accessible, i);
        if (child && walk(child.get(), depth + 1, budget, visit))
            return true;
    }
    return false;
}

// Runs `visit` over the tree of process `processId`'s application on the thread that talks to the
// bus; false when the application is not on the bus. Every call waits for the program's answer
// however long a loaded machine makes it, not the application's one second: a call that ran out
// would read as an element without a name, or as a press that did nothing.
bool visitApplication(qint64 processId, const std::function<bool(AtspiAccessible*, const Element&)>& visit)
{
    std::promise<bool> found;
    AtspiSupport::thread().start([&] {
        bool seen = false;
        if (AtspiSupport::prepare(std::chrono::seconds(30))) {
            const Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
            const int applications = desktop ? AtspiSupport::childCount(desktop.get()) : 0;
            for (int a = 0; a < applications && !seen; ++a) {
                const Ref<AtspiAccessible> application = AtspiSupport::child(desktop.get(), a);
                if (!application || qint64(AtspiSupport::processId(application.get())) != processId)
                    continue;
                seen = true;
                int budget = 5000;
                walk(application.get(), 0, budget, visit);
            }
        }
        found.set_value(seen);
    });
    return found.get_future().get();
}

QList<Element> tree(qint64 processId)
{
    QList<Element> elements;
    visitApplication(processId, [&](AtspiAccessible*, const Element& element) {
        elements.append(element);
        return false;
    });
    return elements;
}

// Does the action named `actionName` of the first showing element that `matches`.
bool act(qint64 processId, const std::function<bool(const Element&)>& matches, const QString& actionName)
{
    bool done = false;
    visitApplication(processId, [&](AtspiAccessible* accessible, const Element& element) {
        if (!matches(element))
            return false;
        const Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
        GError* error = nullptr;
        const int count = action ? atspi_action_get_n_actions(action.get(), &error) : 0;
        g_clear_error(&error);
        for (int i = 0; i < count && !done; ++i) {
            if (owned(atspi_action_get_action_name(action.get(), i, &error)) == actionName)
                done = atspi_action_do_action(action.get(), i, &error);
            g_clear_error(&error);
        }
        return true;
    });
    return done;
}

// Presses the first element with this role whose name starts with `name`.
bool press(qint64 processId, const QString& role, const QString& name)
{
    return act(processId, [&](const Element& element) { return element.role == role && element.name.startsWith(name); }, QStringLiteral("Press"));
}

// Where the first showing element with this role and exactly this name lies in its window.
std::optional<QRect> extents(qint64 processId, const QString& role, const QString& name)
{
    std::optional<QRect> found;
    visitApplication(processId, [&](AtspiAccessible* accessible, const Element& element) {
        if (!element.showing || element.role != role || element.name != name)
            return false;
        const Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
        GError* error = nullptr;
        AtspiRect* rect = component ? atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_WINDOW, &error) : nullptr;
        g_clear_error(&error);
        if (rect)
            found = QRect(rect->x, rect->y, rect->width, rect->height);
        g_free(rect);
        return true;
    });
    return found;
}

bool contains(const QList<Element>& elements, const QString& role, const QString& name)
{
    return std::any_of(elements.begin(), elements.end(), [&](const Element& e) { return e.showing && e.role == role && e.name.startsWith(name); });
}

QString describeTree(const QList<Element>& elements)
{
    QStringList seen;
    for (const Element& element : elements)
        seen.append(element.role + QLatin1Char(':') + element.name + (element.showing ? QString() : QStringLiteral("(hidden)")));
    return seen.join(QStringLiteral(", "));
}

// The real program on the desktop session with its accessibility on, over `home`; ended however
// the test ends.
class AccessibleApp {
public:
    explicit AccessibleApp(const testsupport::TempFolder& home)
    {
        QProcessEnvironment environment = appEnvironment(home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QUILLVOICE_TESTS_FULL_APP"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process.start(QStringLiteral(QUILLVOICE_BINARY), {});
    }
    ~AccessibleApp()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    QProcess process;
};

} // namespace

TEST(AccessibilityTree, TheMainWindowReadsAndWorksOverTheAccessibilityBus)
{
    testsupport::TempFolder home;
    prepareFinishedHome(home);
    if (HasFatalFailure())
        return;
    AccessibleApp running(home);
    QProcess& app = running.process;
    ASSERT_TRUE(app.waitForStarted(10000));
    const qint64 process = app.processId();

    const QStringList destinations{QStringLiteral("Activity"),     QStringLiteral("Notes"),      QStringLiteral("Meetings"),
                                   QStringLiteral("Styles"),       QStringLiteral("Replacements"), QStringLiteral("Dictionary"),
                                   QStringLiteral("Import"),       QStringLiteral("History")};
    QList<Element> elements;
    const bool shown = testsupport::waitUntil([&] {
        elements = tree(process);
        return std::all_of(destinations.begin(), destinations.end(), [&](const QString& name) { return contains(elements, QStringLiteral("page tab"), name); });
    }, 60000);
    ASSERT_TRUE(shown) << "the sidebar's page tabs did not reach the accessibility bus: " << describeTree(elements).toStdString();

    // Every control a user can reach by the keyboard is named, and no destination is announced
    // as a check box.
    const QStringList namedRoles{QStringLiteral("push button"), QStringLiteral("page tab"), QStringLiteral("check box"),
                                 QStringLiteral("combo box"),   QStringLiteral("scroll pane"), QStringLiteral("text"),
                                 QStringLiteral("toggle button")};
    QStringList faults;
    for (const Element& element : elements) {
        if (element.showing && namedRoles.contains(element.role) && element.name.trimmed().isEmpty())
            faults.append(QStringLiteral("unnamed %1").arg(element.role));
        if (element.role == QLatin1String("check box") && destinations.contains(element.name.section(QLatin1Char(' '), 0, 0)))
            faults.append(QStringLiteral("check box %1").arg(element.name));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();

    // Pressing History through the bus shows its page and its search field.
    ASSERT_TRUE(press(process, QStringLiteral("page tab"), QStringLiteral("History")));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        elements = tree(process);
        return std::any_of(elements.begin(), elements.end(), [](const Element& e) {
            return e.showing && e.role == QLatin1String("text") && e.name.contains(QStringLiteral("Search"), Qt::CaseInsensitive);
        });
    }, 20000)) << "the History page did not show after its tab was pressed";

    app.terminate();
    EXPECT_TRUE(app.waitForFinished(30000));
}

// A saved meeting opened from the Meetings page and its Meeting tab shown, all through the bus: the
// chat composer and the two column handles carry their names, the handles are sliders, the point
// list ends with the prepare control, and the increase action of each handle moves it by one step
// of 20 (the flow's handle to the right, the assistant's to the left, widening its column).
TEST(AccessibilityTree, TheMeetingTabsComposerAndHandlesWorkOverTheAccessibilityBus)
{
    testsupport::TempFolder home;
    prepareFinishedHome(home);
    if (HasFatalFailure())
        return;
    {
        MeetingLibrary library(home.filePath(QStringLiteral(".quillvoice/meetings")));
        MeetingSession meeting = MeetingSession::newDraft();
        meeting.title = QStringLiteral("Budget review");
        for (const QString& title : {QStringLiteral("Invoices"), QStringLiteral("Forecast")}) {
            MeetingTopic topic;
            topic.title = title;
            meeting.topics.append(topic);
        }
        meeting.currentTopicID = meeting.topics[0].id;
        library.save(meeting);
        ASSERT_EQ(library.meetings().size(), 1);
    }
    AccessibleApp running(home);
    ASSERT_TRUE(running.process.waitForStarted(10000));
    const qint64 process = running.process.processId();
    QList<Element> elements;
    auto showsElement = [&](const QString& role, const QString& name) {
        return testsupport::waitUntil([&] {
            elements = tree(process);
            return std::any_of(elements.begin(), elements.end(), [&](const Element& e) { return e.showing && e.role == role && e.name == name; });
        }, 60000);
    };

    ASSERT_TRUE(showsElement(QStringLiteral("page tab"), QStringLiteral("Meetings"))) << describeTree(elements).toStdString();
    ASSERT_TRUE(press(process, QStringLiteral("page tab"), QStringLiteral("Meetings")));
    // The saved meeting is a row of the list, read by its title; its action opens it.
    ASSERT_TRUE(showsElement(QStringLiteral("list item"), QStringLiteral("Budget review"))) << describeTree(elements).toStdString();
    ASSERT_TRUE(act(process, [](const Element& e) { return e.showing && e.role == QLatin1String("list item") && e.name == QLatin1String("Budget review"); },
                    QStringLiteral("Toggle")));
    // The workspace of a meeting without recordings opens on Setup; its switcher's Meeting tab is
    // one of a group of radio buttons.
    ASSERT_TRUE(showsElement(QStringLiteral("radio button"), QStringLiteral("Meeting"))) << describeTree(elements).toStdString();
    ASSERT_TRUE(act(process, [](const Element& e) { return e.showing && e.role == QLatin1String("radio button") && e.name == QLatin1String("Meeting"); },
                    QStringLiteral("Toggle")));

    const QString flowHandle = QStringLiteral("Resize conversation flow");
    const QString chatHandle = QStringLiteral("Resize AI assistant");
    ASSERT_TRUE(showsElement(QStringLiteral("text"), QStringLiteral("Message to the AI assistant"))) << describeTree(elements).toStdString();
    EXPECT_TRUE(contains(elements, QStringLiteral("slider"), flowHandle)) << describeTree(elements).toStdString();
    EXPECT_TRUE(contains(elements, QStringLiteral("slider"), chatHandle)) << describeTree(elements).toStdString();
    // The point list ends with the prepare control (the Setup tab's copy is hidden meanwhile).
    EXPECT_TRUE(contains(elements, QStringLiteral("push button"), QStringLiteral("Prepare discussion points")))
        << describeTree(elements).toStdString();

    const struct {
        QString name;
        int moved;
    } handles[] = {{flowHandle, 20}, {chatHandle, -20}};
    for (const auto& handle : handles) {
        SCOPED_TRACE(handle.name.toStdString());
        const std::optional<QRect> before = extents(process, QStringLiteral("slider"), handle.name);
        ASSERT_TRUE(before.has_value());
        ASSERT_TRUE(act(process, [&](const Element& e) { return e.showing && e.role == QLatin1String("slider") && e.name == handle.name; },
                        QStringLiteral("Increase")));
        std::optional<QRect> after;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            after = extents(process, QStringLiteral("slider"), handle.name);
            return after && after->x() != before->x();
        }, 20000));
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->x() - before->x(), handle.moved);
    }

    // Quitting with the meeting open (SIGTERM, as a log-out sends it) ends the program cleanly: the
    // sanitizers end it otherwise, with another status.
    running.process.terminate();
    ASSERT_TRUE(running.process.waitForFinished(30000));
    EXPECT_EQ(running.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.process.exitCode(), 0);
}
