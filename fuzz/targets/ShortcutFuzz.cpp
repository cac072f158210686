// A global shortcut as stored in the settings, read back and mapped to the X11 key it grabs.
#include "FuzzSupport.h"

#include "platform/GlobalShortcut.h"
#include "platform/linux/X11KeyMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<GlobalShortcut> shortcut = GlobalShortcut::fromJson(QString::fromUtf8(fuzzsupport::bytes(data, size)));
    if (shortcut) {
        (void)X11KeyMap::keysymForKeyCode(shortcut->carbonKeyCode);
        (void)X11KeyMap::modifierMask(shortcut->carbonModifiers);
        if (GlobalShortcut::fromJson(shortcut->toJson()) != shortcut)
            __builtin_trap(); // what is written must read back the same
    }
    return 0;
}
