#include "platform/openmppolicy.h"

#include "platform/platformlogging.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace Quorvin {

bool openMPRuntimeLoaded()
{
    // The GNU runtime is libgomp.so.1; the LLVM one libomp.so.
    FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, "/libgomp.so") || std::strstr(line, "/libomp.so");
    std::fclose(maps);
    return found;
}

void ensurePassiveOpenMP(int argc, char **argv)
{
    const char *policy = std::getenv("OMP_WAIT_POLICY");
    if (policy && *policy)
        return;
    // Set even when no runtime is loaded yet: one loaded later, and child processes, read it.
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    if (!openMPRuntimeLoaded() || argc < 1 || !argv)
        return;

    std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    // The running program's own file, whatever argv[0] says; the variable stops a second round.
    ::execv("/proc/self/exe", arguments.data());
    qCWarning(lcPlatform, "could not restart with OMP_WAIT_POLICY=PASSIVE: %s", std::strerror(errno));
}

}  // namespace Quorvin
