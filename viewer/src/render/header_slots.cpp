/*
 * Keeps byte offsets into header text that is still held back, and splices the final texts in
 * there in one pass. Time() notes the places as they come, Replaced() shifts them when held bytes
 * change length, and Fill() uses them up. Places have to be noted in rising order, since Fill()
 * walks them front to back without sorting.
 */
#include "header_slots.h"

#include <algorithm>

#include "people_time.h"

namespace msgview {

bool HeaderSlots::IsScheduleLabel(uint32_t label) {
  return label == VW_XLABEL_START || label == VW_XLABEL_END || label == VW_XLABEL_ALL_DAY ||
         label == VW_XLABEL_RECURRENCE;
}

bool HeaderSlots::Time(std::size_t at, std::string value, uint32_t label) {
  if (!PeopleTime(value)) return false;
  times_.push_back({at, std::move(value), label});
  return true;
}

// With [10, 30) replaced by 5 bytes, a place at 40 moves to 25 and one at 12, inside the range,
// falls back to 10.
void HeaderSlots::Replaced(std::size_t begin, std::size_t end, std::size_t length) {
  const auto move = [&](std::size_t &at) {
    if (at >= end) {
      at = at - (end - begin) + length;
    } else if (at > begin) {
      at = begin;
    }
  };
  for (TimeSlot &slot : times_) move(slot.at);
  if (fields_) move(*fields_);
}

std::string HeaderSlots::Fill(std::string_view held, const ItemStructures *structures,
                              std::string_view fields) {
  std::string out;
  std::size_t from = 0;
  std::size_t next = 0;  // the next time slot
  // The slots are in the order of their places; the fields' place among
  // them, the fields after a time at the same place.
  const auto copyTo = [&](std::size_t at) {
    // Clamped to the held text, and from only grows, so no byte is copied twice.
    at = std::min(at, held.size());
    if (at > from) out.append(held.substr(from, at - from));
    from = std::max(from, at);
  };
  const auto timesUpTo = [&](std::size_t at) {
    for (; next < times_.size() && times_[next].at <= at; ++next) {
      copyTo(times_[next].at);
      const ItemZone *zone =
          structures != nullptr ? structures->ZoneFor(times_[next].label) : nullptr;
      out += PeopleTime(times_[next].value, zone).value_or(times_[next].value);
    }
  };
  if (fields_) {
    timesUpTo(*fields_);
    copyTo(*fields_);
    out += fields;
  }
  timesUpTo(held.size());
  copyTo(held.size());
  times_.clear();
  fields_.reset();
  return out;
}

}  // namespace msgview
