// msgview's main program.
#ifndef MSGVIEW_CLI_RUN_H
#define MSGVIEW_CLI_RUN_H

namespace msgview::cli {

// Exit status: 0 when every message rendered, 1 when any failed (or the
// filter or the output folder could not be used), 2 for a usage error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int Run(int argc, const char *const *argv);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_RUN_H
