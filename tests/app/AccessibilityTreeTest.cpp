// The real program's main window as a screen reader finds it: read over the AT-SPI accessibility
// bus of the desktop session, from outside the process. The sidebar's destinations are page tabs
// with their names, every control that shows has a name, and pressing a tab through the bus
// opens its page.
#include "platform/linux/AtspiSupport.h"

#include "AppProcess.h"
#include "FinishedHome.h"
#include "TestSupport.h"


#include <gtest/gtest.h>

#include <QProcess>
#include <QScopeGuard>
#include <QStringList>

#include <future>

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
// bus; false when the application is not on the bus.
bool visitApplication(qint64 processId, const std::function<bool(AtspiAccessible*, const Element&)>& visit)
{
    std::promise<bool> found;
    AtspiSupport::thread().start([&] {
        bool seen = false;
        if (AtspiSupport::prepare()) {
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

// Presses the first element with this role whose name starts with `name`.
bool press(qint64 processId, const QString& role, const QString& name)
{
    bool pressed = false;
    visitApplication(processId, [&](AtspiAccessible* accessible, const Element& element) {
        if (element.role != role || !element.name.startsWith(name))
            return false;
        const Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
        GError* error = nullptr;
        const int count = action ? atspi_action_get_n_actions(action.get(), &error) : 0;
        g_clear_error(&error);
        for (int i = 0; i < count && !pressed; ++i) {
            if (owned(atspi_action_get_action_name(action.get(), i, &error)) == QLatin1String("Press"))
                pressed = atspi_action_do_action(action.get(), i, &error);
            g_clear_error(&error);
        }
        return true;
    });
    return pressed;
}

bool contains(const QList<Element>& elements, const QString& role, const QString& name)
{
    return std::any_of(elements.begin(), elements.end(), [&](const Element& e) { return e.showing && e.role == role && e.name.startsWith(name); });
}

} // namespace

TEST(AccessibilityTree, TheMainWindowReadsAndWorksOverTheAccessibilityBus)
{
    testsupport::TempFolder home;
    prepareFinishedHome(home);
    if (HasFatalFailure())
        return;
    QProcessEnvironment environment = appEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUILLVOICE_TESTS_FULL_APP"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QProcess app;
    // Ends the program however the test ends.
    const auto end = qScopeGuard([&] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
    });
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    app.start(QStringLiteral(QUILLVOICE_BINARY), {});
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
    QStringList seen;
    for (const Element& element : elements)
        seen.append(element.role + QLatin1Char(':') + element.name + (element.showing ? QString() : QStringLiteral("(hidden)")));
    ASSERT_TRUE(shown) << "the sidebar's page tabs did not reach the accessibility bus: " << seen.join(QStringLiteral(", ")).toStdString();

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
