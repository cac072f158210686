/*
 * Hands out one process-wide action, a function-local static that stays empty until assigned.
 */
#include "app/WindowOpener.h"

std::function<void()>& WindowOpener::open()
{
    static std::function<void()> action;
    return action;
}
