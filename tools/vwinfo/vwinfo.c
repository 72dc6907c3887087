/*
 * vwinfo: loads the filter library as a host does, fetches its entry table
 * and prints the information answers 1 to 13.
 *
 *   vwinfo [LIBRARY]
 *
 * Without an argument it loads the library built beside it.
 */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <msgfilter/entry.h>

/* The library writes through an untyped pointer, so the variable must be as wide as the answer: 16
   bits here, 32 in Answer32. Starting at 0 gives a request that is left unanswered a defined
   value. */
static uint16_t Answer16(VwGetInfoFn get_info, uint16_t request) {
  uint16_t value = 0;
  get_info(&value, request);
  return value;
}

static uint32_t Answer32(VwGetInfoFn get_info, uint16_t request) {
  uint32_t value = 0;
  get_info(&value, request);
  return value;
}

/* Converts a function address that dlsym returned. */
static VwGetRtnsFn AsGetRtns(void *address) {
  /* ISO C defines no cast from an object pointer to a function pointer, so the bytes are copied
     instead; this relies on both having the same size, as POSIX platforms with dlsym provide. */
  VwGetRtnsFn fn;
  memcpy(&fn, &address, sizeof fn);
  return fn;
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : MSGFILTER_BUILD_TREE_LIBRARY;
  if (argc > 2) {
    fprintf(stderr, "usage: vwinfo [LIBRARY]\n");
    return 2;
  }
  /* RTLD_NOW resolves undefined functions during the load, so a library with a missing one fails
     here and not at a later call. */
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  /* The default library is a fallback only when no argument was given; a library named by the user
     either loads or ends the run. */
  if (library == NULL && argc <= 1) library = dlopen(MSGFILTER_DEFAULT_LIBRARY, RTLD_NOW);
  if (library == NULL) {
    fprintf(stderr, "vwinfo: cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  /* This is the one symbol looked up by name; getInfo is taken from the table it fills. */
  void *address = dlsym(library, "VwGetRtns");
  if (address == NULL) {
    fprintf(stderr, "vwinfo: %s exports no VwGetRtns\n", path);
    dlclose(library);
    return 1;
  }

  FilterRtns rtns;
  /* Zeroed first, so an entry the library does not set is null instead of stack garbage. */
  memset(&rtns, 0, sizeof rtns);
  AsGetRtns(address)(&rtns, VW_RTNS_VERSION_22);
  const VwGetInfoFn info = rtns.getInfo;

  char date[VW_BUILD_DATE_SIZE] = "";
  char time[VW_BUILD_TIME_SIZE] = "";
  info(date, VW_INFO_BUILD_DATE);
  info(time, VW_INFO_BUILD_TIME);
  /* Forces an end within each buffer, so printf stops there even if the library filled it
     completely. */
  date[sizeof date - 1] = '\0';
  time[sizeof time - 1] = '\0';

  const uint16_t type_count = Answer16(info, VW_INFO_FILE_TYPE_COUNT);
  uint16_t types[16] = {0};
  /* The list request carries no buffer size, so the count is asked first and the list fetched only
     when it fits: 16 types still are, 17 are not. */
  if (type_count <= sizeof types / sizeof types[0]) info(types, VW_INFO_FILE_TYPES);

  printf("library            %s\n", path);
  printf("layout             %d-bit\n", VW_LAYOUT_32 ? 32 : 64);
  printf(" 1 position size   %u bytes\n", (unsigned)Answer16(info, VW_INFO_POSITION_SIZE));
  printf(" 2 routine table   at offset %u\n", (unsigned)Answer16(info, VW_INFO_SORTN_OFFSET));
  printf(" 3 fixed           %u\n", (unsigned)Answer16(info, VW_INFO_FIXED_3));
  printf(" 4 fixed           %u\n", (unsigned)Answer16(info, VW_INFO_FIXED_4));
  printf(" 5 fixed           %u\n", (unsigned)Answer16(info, VW_INFO_FIXED_5));
  printf(" 6 file type count %u\n", (unsigned)type_count);
  printf(" 7 file types     ");
  for (uint16_t i = 0; i < type_count && i < sizeof types / sizeof types[0]; ++i) {
    printf(" %u%s", (unsigned)types[i], types[i] == VW_FILE_TYPE_MSG ? " (MS Outlook file)" : "");
  }
  printf("\n");
  printf(" 8 build date      %s\n", date);
  printf(" 9 build time      %s\n", time);
  printf("10 fixed           %u\n", (unsigned)Answer16(info, VW_INFO_FIXED_10));
  printf("11 fixed           %u\n", (unsigned)Answer16(info, VW_INFO_FIXED_11));
  printf("12 byte order      0x%08X\n", (unsigned)Answer32(info, VW_INFO_BYTE_ORDER));
  printf("13 fixed           %u\n", (unsigned)Answer32(info, VW_INFO_FIXED_13));

  /* Unloaded last, because info points to code inside the library. */
  dlclose(library);
  return 0;
}
