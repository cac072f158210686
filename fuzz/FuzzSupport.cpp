#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>
#include <memory>

namespace fuzzsupport {

namespace {

void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) { }

QTemporaryDir& folder()
{
    // Under /dev/shm when there is one: every input is written once, and a disk would slow the
    // run for nothing.
    static QTemporaryDir instance(QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/qv-fuzz-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/qv-fuzz-XXXXXX"));
    if (!instance.isValid())
        std::abort();
    return instance;
}

} // namespace

void initialise()
{
    qInstallMessageHandler(discardMessage);
    // Stores post their notifications through the event loop; the targets run it after each input.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    folder();
}

QString scratchFolder()
{
    return folder().path();
}

QString writeScratchFile(const QString& name, const std::uint8_t* data, std::size_t size)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    return path;
}

} // namespace fuzzsupport

// libFuzzer calls this once before the first input, in every target.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}
