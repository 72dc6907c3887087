// The DLL's load-time entry point. The filter keeps no state outside its
// instance blocks, so there is nothing to set up or tear down: every
// notification (process and thread, attach and detach) reports success.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD /*reason*/, LPVOID /*reserved*/) {
  return TRUE;
}
