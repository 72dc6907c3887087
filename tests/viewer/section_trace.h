// The calls of a message's section start as the trace format writes them:
// the same for every message. Shared by the viewer's and msgview's tests.
#ifndef MSGVIEW_TESTS_SECTION_TRACE_H
#define MSGVIEW_TESTS_SECTION_TRACE_H

#include <string_view>

namespace viewertest {

inline constexpr std::string_view kSectionTrace =
    "18 0 0 0\n"
    "90 196864\n"
    "49 2684878876 1 [28 1 0 0 0 4294967295 0]\n"
    "99 8 2 0 0\n"
    "99 8 4 0 0\n"
    "99 8 3 0 0\n"
    "50 2684878876 1\n"
    "49 2684878876 2 [28 2 0 0 0 1 0]\n"
    "99 8 2 1 0\n"
    "50 2684878876 2\n"
    "49 2684878876 3 [28 3 0 0 0 1 0]\n"
    "50 2684878876 3\n"
    "49 2684878876 4 [28 4 1 0 0 1 0]\n"
    "99 21 0 0 0\n"
    "4 [1 0 0 2160]\n"
    "99 23 0 0 0\n"
    "99 13 2160 0 0\n"
    "50 2684878876 4\n"
    "49 2684878876 5 [28 5 1 0 0 1 0]\n"
    "99 13 0 0 0\n"
    "50 2684878876 5\n";

}  // namespace viewertest

#endif  // MSGVIEW_TESTS_SECTION_TRACE_H
