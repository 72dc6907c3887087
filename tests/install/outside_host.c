/*
 * A host from another project: built against the installed headers with
 * pkg-config, it loads the installed filter with dlopen, fetches the entry
 * table and prints two information answers and an instance's round trip.
 *
 *   cc $(pkg-config --cflags msgfilter) outside_host.c -ldl
 *   ./a.out "$(pkg-config --variable=library msgfilter)"
 */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <msgfilter/msgfilter.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: outside_host LIBRARY\n");
    return 2;
  }
  void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "outside_host: %s\n", dlerror());
    return 1;
  }
  void *address = dlsym(library, "VwGetRtns");
  if (address == NULL) {
    fprintf(stderr, "outside_host: no VwGetRtns\n");
    return 1;
  }
  VwGetRtnsFn get_rtns;
  memcpy(&get_rtns, &address, sizeof get_rtns);

  FilterRtns rtns;
  memset(&rtns, 0, sizeof rtns);
  get_rtns(&rtns, VW_RTNS_VERSION_22);

  uint16_t count = 0;
  uint16_t types[4] = {0};
  rtns.getInfo(&count, VW_INFO_FILE_TYPE_COUNT);
  if (count > 4) count = 4;
  rtns.getInfo(types, VW_INFO_FILE_TYPES);
  uint16_t position = 0;
  rtns.getInfo(&position, VW_INFO_POSITION_SIZE);

  FilterProc *proc = rtns.allocProc();
  const int allocated = proc != NULL;
  if (proc != NULL) rtns.freeProc(proc);

  printf("file types:");
  for (uint16_t i = 0; i < count; ++i) printf(" %u", (unsigned)types[i]);
  printf("\nposition size: %s\ninstance: %s\n",
         position == sizeof(ReadPosition) ? "as the header says" : "differs from the header",
         allocated ? "allocated and freed" : "none");
  dlclose(library);
  return 0;
}
