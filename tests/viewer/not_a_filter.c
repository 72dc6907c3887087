/* A library with the two entry names of a filter that answers for another file
 * type: the host must refuse it. */
#include <stdint.h>
#include <string.h>

__attribute__((visibility("default"))) void *VwGetRtns(void *table, uint16_t version) {
  (void)version;
  return table;
}

__attribute__((visibility("default"))) int32_t VwGetInfo(void *destination, uint16_t request) {
  const uint16_t one = 1;
  const uint16_t type = 1142;
  if (request == 6) {
    memcpy(destination, &one, sizeof one);
    return 1;
  }
  if (request == 7) {
    memcpy(destination, &type, sizeof type);
    return 1;
  }
  return 0;
}
