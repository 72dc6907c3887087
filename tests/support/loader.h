// Loading the filter library the way a host does. The platform part is these
// three calls; loader_posix.cpp implements them with dlopen.
#ifndef MSGFILTER_TESTS_SUPPORT_LOADER_H
#define MSGFILTER_TESTS_SUPPORT_LOADER_H

#include <string>

namespace testhost {

// Loads the library at `path`; returns its handle, or null with `*error` set.
void *LoadLibraryFile(const std::string &path, std::string *error);

// The address of the exported `name`, or null.
void *FindSymbol(void *library, const char *name);

// Unloads a library from LoadLibraryFile.
void UnloadLibraryFile(void *library);

}  // namespace testhost

#endif
