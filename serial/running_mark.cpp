#include "running_mark.h"

#ifdef _WIN32
#include <string>

#include <windows.h>

void markRunning(const char *program)
{
    // In the global namespace, so an installer in another session sees it
    // too. Never closed: Windows drops the handle, and with the last one the
    // mutex, when the process ends, however it ends.
    const std::string name = std::string("Global\\") + program + "-running";
    CreateMutexA(nullptr, FALSE, name.c_str());
}
#else
void markRunning(const char *) {}
#endif
