// Entry point of every test executable. Before anything else it points HOME and the XDG folders at
// a private temporary folder, so no test can reach the user's real data folder, log, settings or
// key-chain, and it marks the process as a unit-test run. It ends the process as the application
// does, once the application object and the folder are gone.
#include "platform/ProcessEnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

int runTests(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillvoice-test-home-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray homePath = home.path().toUtf8();
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    setenv("QUILLVOICE_RUNNING_UNIT_TESTS", "1", 1);
    unsetenv("QUILLVOICE_DEMO_MODE");
    unsetenv("QUILLVOICE_TESTS_FULL_APP");
    if (!getenv("QV_TEST_DESKTOP"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no application object (and no display).
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char** argv)
{
    ProcessEnd::now(runTests(argc, argv));
}
