// Loading the filter DLL the way a Windows host does: LoadLibraryA, then
// GetProcAddress for each name.
#include <windows.h>

#include <string>

#include "loader.h"

namespace testhost {

namespace {

std::string LastErrorText() {
  const DWORD code = GetLastError();
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string message = "LoadLibraryA failed, error " + std::to_string(code);
  if (length > 0) message += std::string(": ") + text;
  return message;
}

}  // namespace

void *LoadLibraryFile(const std::string &path, std::string *error) {
  // The build names the library with forward slashes; Windows wants its own
  // separator in a path. A path that starts at the root stays on the current
  // drive, which under Wine is the one that maps the build tree.
  std::string native = path;
  for (char &c : native) {
    if (c == '/') c = '\\';
  }
  HMODULE library = LoadLibraryA(native.c_str());
  if (library == nullptr && error != nullptr) *error = LastErrorText();
  return reinterpret_cast<void *>(library);
}

void *FindSymbol(void *library, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadLibraryFile(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace testhost
