// A notes backup file chosen by the user, restored into the notes store.
#include "BackupFuzz.h"
#include "FuzzSupport.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BackupStores& stores = BackupStores::instance();
    if (stores.notes.importNotes(fuzzsupport::bytes(data, size)))
        (void)stores.notes.exportNotes();
    QCoreApplication::processEvents();
    return 0;
}
