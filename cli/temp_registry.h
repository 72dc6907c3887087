// Temporary output files being written, so that a fatal signal (interrupt,
// termination, hang-up) removes them before the process ends: an interrupted
// message leaves nothing in the output folder.
#ifndef MSGVIEW_CLI_TEMP_REGISTRY_H
#define MSGVIEW_CLI_TEMP_REGISTRY_H

#include <cstddef>

namespace msgview::cli {

// One slot per worker. Reserve() before the workers start; Set and Clear only
// from the slot's own worker. The signal handler reads the slots without
// locks: a slot is live while its folder descriptor is not -1.
namespace temp_registry {

constexpr size_t kNameSize = 64;

void Reserve(size_t slots);
// Records `name` (shorter than kNameSize) in folder `dirFd` for `slot`.
void Set(size_t slot, int dirFd, const char *name);
void Clear(size_t slot);
// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT: they remove
// every live temporary file and then end the process by the same signal.
void InstallSignalHandlers();

}  // namespace temp_registry
}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_TEMP_REGISTRY_H
