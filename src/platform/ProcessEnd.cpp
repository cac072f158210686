#include "platform/ProcessEnd.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace ProcessEnd {

void now(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The check would otherwise run among the static destructors skipped below. A leak ends the
    // process here with the sanitizer's own status.
    __lsan_do_leak_check();
#endif
    ::_exit(status);
}

} // namespace ProcessEnd
