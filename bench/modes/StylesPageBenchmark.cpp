// The Styles page over 500 installed applications: how long the main thread is held by one
// keystroke in the application search, in the name field and in the prompt (each one row write).
// Each keystroke is one frame: the key event and everything the event loop runs after it until it
// is idle. The program prints, per field, the keystrokes typed and the slowest frame in ms; with
// QV_BENCH_EACH set, every keystroke with its time.
//
//   bash scripts/test-session.sh build/release/bench/modes/qv_styles_page_benchmark
#include "modes/AppDetectionService.h"
#include "modes/AppIconService.h"
#include "modes/FaviconService.h"
#include "modes/ModeDatabase.h"
#include "modes/ModesViewModel.h"
#include "modes/StylesModuleSwitch.h"
#include "modes/UnifiedSearchService.h"
#include "modes/views/ModesView.h"
#include "modes/views/UnifiedSearchView.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/ManualScheduler.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "platform/linux/XdgInstalledApplications.h"
#include "storage/DatabaseManager.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

void writeDesktopFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/bench.app%1.desktop").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Bench Application %1\nExec=true\nIcon=bench-%1\n")
                       .arg(i)
                       .toUtf8());
    }
}

// Types `text` into `widget` and answers the slowest keystroke in milliseconds.
double slowestKeystroke(QWidget* widget, const QString& text)
{
    widget->setFocus();
    double slowest = 0;
    for (const QChar c : text) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(widget, c.toLatin1());
        QCoreApplication::processEvents();
        slowest = std::max(slowest, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("QV_BENCH_EACH"))
            std::printf("  %c %.2f ms\n", c.toLatin1(), static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return slowest;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_DATA_DIRS", home.filePath(QStringLiteral("none")).toUtf8());
    writeDesktopFiles(home.filePath(QStringLiteral("data/applications")), 500);
    QApplication app(argc, argv);

    UserDefaults defaults(home.filePath(QStringLiteral("defaults.ini")));
    DatabaseManager database(home.filePath(QStringLiteral("db")));
    ModeDatabase store(database, defaults);
    store.saveMode(Mode{UuidText::make(), QStringLiteral("Email"), QStringLiteral("Formal"), {}, {}, std::nullopt}, 0);
    ManualScheduler scheduler;
    ModesViewModel modes(store, [] { return QtFuture::makeReadyFuture(ModeContext{}); }, scheduler);
    XdgInstalledApplications installed;
    AppDetectionService detection(installed);
    AppIconService icons(installed);
    UnifiedSearchService search(detection, icons);
    FaviconService favicons([](QObject* parent) { return new QNetworkAccessManager(parent); },
                            FaviconService::Configuration{home.filePath(QStringLiteral("favicons")), QStringLiteral("http"),
                                                          QUrl(QStringLiteral("http://127.0.0.1:9/"))});
    InMemoryPasteboard pasteboard;
    StylesModuleSwitch moduleSwitch(defaults, [](const QStringList&) { return QtFuture::makeReadyFuture(QStringList()); });
    const ModeDetailView::Services services{modes, icons, favicons, search, scheduler, pasteboard, {}};
    ModesView page(services, moduleSwitch, [](QWidget*) { return nullptr; });
    page.resize(1000, 860);
    page.show();
    QCoreApplication::processEvents();
    // The first search reads the folder; later ones reuse the list while the folder is unchanged.
    search.appSearchResults(QStringLiteral("a"));

    const QString typed = QStringLiteral("bench application 4");
    std::printf("search  %d keystrokes, slowest %.2f ms\n", static_cast<int>(typed.size()),
                slowestKeystroke(page.editor()->applicationSearch()->field(), typed));
    std::printf("name    %d keystrokes, slowest %.2f ms\n", static_cast<int>(typed.size()),
                slowestKeystroke(page.editor()->nameField(), typed));
    std::printf("prompt  %d keystrokes, slowest %.2f ms\n", static_cast<int>(typed.size()),
                slowestKeystroke(page.editor()->promptEditor(), typed));
    return 0;
}
