// A tasks backup file chosen by the user, restored into the tasks store.
#include "BackupFuzz.h"
#include "FuzzSupport.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BackupStores& stores = BackupStores::instance();
    if (stores.tasks.importSimpleTasks(fuzzsupport::bytes(data, size)))
        (void)stores.tasks.exportSimpleTasks();
    QCoreApplication::processEvents();
    return 0;
}
