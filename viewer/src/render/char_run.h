// The characters of routine 1 waiting to be rendered. A renderer whose
// format works on runs of text takes each call's code unit into the run (a
// store and a count), and hands the run on as a whole when any other call
// arrives, when the run is full, and before its output is flushed, so that
// what reaches the format is the same units in the same order, between the
// same other calls.
#ifndef MSGVIEW_RENDER_CHAR_RUN_H
#define MSGVIEW_RENDER_CHAR_RUN_H

#include <cstddef>
#include <cstdint>

namespace msgview {

class CharRun {
 public:
  static constexpr std::size_t kSize = 256;

  // Takes a unit; false, taking nothing, when the run is full.
  bool TryAdd(uint32_t unit) {
    if (used_ == kSize) return false;
    units_[used_++] = unit;
    return true;
  }
  bool empty() const { return used_ == 0; }
  // Empties the run and gives how many units it held; they stay readable
  // through data() until the next TryAdd.
  std::size_t Take() {
    const std::size_t used = used_;
    used_ = 0;
    return used;
  }
  const uint32_t *data() const { return units_; }

 private:
  std::size_t used_ = 0;
  uint32_t units_[kSize];
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_CHAR_RUN_H
