/* The layouts as a C compiler sees them. The headers' own static assertions
 * already hold in every unit that includes them; this checks the values a C
 * host would compute and use. */
#include <stddef.h>
#include <stdio.h>

#include <msgfilter/msgfilter.h>

static int failures;

static void Expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "abi_c: %s\n", what);
    ++failures;
  }
}

int main(void) {
  Expect(sizeof(FilterProc) == VW_FILTER_PROC_SIZE, "size of FilterProc");
  Expect(sizeof(ReadPosition) == VW_READ_POSITION_SIZE, "size of ReadPosition");
  Expect(offsetof(FilterProc, soRtns) == VW_SO_RTN_TABLE_OFFSET, "offset of soRtns");
  Expect(sizeof(SoRtnTable) == VW_SO_COUNT * sizeof(VwRoutine), "size of SoRtnTable");
  Expect(sizeof(FilterRtns) == VW_RTNS_SLOTS * sizeof(void *), "size of FilterRtns");
  Expect(offsetof(ChildOpenRequest, name) == sizeof(HostFile), "offset of name");
#if VW_LAYOUT_32
  Expect(sizeof(FilterProc) == 3492, "32-bit FilterProc is 3492 bytes");
  Expect(offsetof(FilterProc, soRtns) == 3020, "32-bit soRtns at 3020");
  Expect(offsetof(FilterProc, allocHandle) == 3488, "32-bit allocHandle at 3488");
#endif
  return failures == 0 ? 0 : 1;
}
