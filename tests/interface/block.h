// Helpers over instance blocks obtained through the library's entry table.
#ifndef MSGFILTER_TESTS_INTERFACE_BLOCK_H
#define MSGFILTER_TESTS_INTERFACE_BLOCK_H

#include <cstdint>
#include <cstring>
#include <vector>

#include <filter_library.h>

namespace msgfilter::test {

using testhost::FilterLibrary;

// A FilterProc from allocProc, released by freeProc.
class Block {
 public:
  Block() : proc_(FilterLibrary::Get().Rtns().allocProc()) {}
  ~Block() {
    if (proc_ != nullptr) FilterLibrary::Get().Rtns().freeProc(proc_);
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  FilterProc *get() const { return proc_; }
  uint8_t *bytes() const { return reinterpret_cast<uint8_t *>(proc_); }
  std::vector<uint8_t> Snapshot() const { return {bytes(), bytes() + sizeof(FilterProc)}; }

  // The routine address held in output-routine slot `slot`, read from the raw
  // bytes at the offset VwGetInfo reports for the table.
  VwRoutine Slot(int slot) const {
    VwRoutine routine;
    std::memcpy(&routine, bytes() + VW_SO_RTN_TABLE_OFFSET + slot * sizeof(VwRoutine),
                sizeof routine);
    return routine;
  }

 private:
  FilterProc *proc_;
};

// The output-routine slot of each routine number, written out from the runs
// of the host interface: slots first..last hold numbers from `number` upward.
struct SlotRun {
  int first_slot;
  int last_slot;
  int first_number;
};
inline constexpr SlotRun kSlotRuns[] = {
    {0, 29, 1},   {30, 30, 113}, {31, 34, 109}, {35, 39, 31},    {40, 40, 104},
    {41, 80, 36}, {81, 81, 114}, {82, 109, 76}, {110, 113, 105},
};

// Slot of `number` by the runs above, -1 when it has none.
inline int ExpectedSlot(int number) {
  for (const SlotRun &run : kSlotRuns) {
    const int last_number = run.first_number + (run.last_slot - run.first_slot);
    if (number >= run.first_number && number <= last_number) {
      return run.first_slot + (number - run.first_number);
    }
  }
  return -1;
}

}  // namespace msgfilter::test

#endif
