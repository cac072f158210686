#pragma once

// The last step of a program's main(), once it has ended every object it built, in order.
//
// Some libraries keep a thread of their own running until their static objects are destroyed,
// after main() returns, and take it down there unsafely: the multimedia library's client of the
// sound server disconnects without holding its own event loop's lock, so a report from the
// server arriving at that moment (another program's stream starting, a volume change) crashes
// the process in that thread. Nothing of the program is left to end by then; what those objects
// hold (sockets, memory) the system takes back.
namespace ProcessEnd {

// Writes out what the standard streams still buffer, runs the leak check of a build with the
// address sanitizer, and ends the process with `status` without destroying static objects.
[[noreturn]] void now(int status);

} // namespace ProcessEnd
