// Where each output routine number lives in the SoRtnTable. Numbers and slots
// are not in step; within each run below they rise together, and every number
// from 1 to 114 has exactly one slot.
#ifndef MSGFILTER_SRC_HOST_ROUTINE_SLOTS_H
#define MSGFILTER_SRC_HOST_ROUTINE_SLOTS_H

#include <msgfilter/output.h>

namespace msgfilter {

// The slot of output routine `number`, or -1 when the number has none.
constexpr int SoSlotOf(int number) {
  if (number >= 1 && number <= 30) return number - 1;      // slots 0..29
  if (number == 113) return 30;                            // slot 30
  if (number >= 109 && number <= 112) return number - 78;  // slots 31..34
  if (number >= 31 && number <= 35) return number + 4;     // slots 35..39
  if (number == 104) return 40;                            // slot 40
  if (number >= 36 && number <= 75) return number + 5;     // slots 41..80
  if (number == 114) return 81;                            // slot 81
  if (number >= 76 && number <= 103) return number + 6;    // slots 82..109
  if (number >= 105 && number <= 108) return number + 5;   // slots 110..113
  return -1;
}

static_assert(SoSlotOf(0) == -1 && SoSlotOf(115) == -1);
static_assert(SoSlotOf(113) == 30 && SoSlotOf(114) == 81 && SoSlotOf(104) == 40);
static_assert(SoSlotOf(110) == 32 && SoSlotOf(112) == 34);

}  // namespace msgfilter

#endif
