// What text and html leave open in the header they hold until the item's
// structures came (item_structures.h): the places of its times, shown once
// the item's zone is known, and the place of the structures' fields, after
// the appointment's own lines (start, end, all day, recurrence).
#ifndef MSGVIEW_RENDER_HEADER_SLOTS_H
#define MSGVIEW_RENDER_HEADER_SLOTS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "item_structures.h"

namespace msgview {

class HeaderSlots {
 public:
  // Whether a field of this label is one of the appointment's own lines,
  // after which the structures' fields go.
  static bool IsScheduleLabel(uint32_t label);

  // A time (`value`, as the filter gives it and PeopleTime reads it) of a
  // field of `label` at byte `at` of the held header; false, keeping
  // nothing, when `value` is no time PeopleTime reads.
  bool Time(std::size_t at, std::string value, uint32_t label);
  // The structures' fields go at byte `at` (the last place given wins).
  void Fields(std::size_t at) { fields_ = at; }
  // A later line of the appointment's: the fields go after it instead.
  void NoFieldsPlace() { fields_.reset(); }
  bool HasFieldsPlace() const { return fields_.has_value(); }
  bool empty() const { return times_.empty() && !fields_; }
  // The held bytes [begin, end) became `length` bytes: the places after
  // them move with them.
  void Replaced(std::size_t begin, std::size_t end, std::size_t length);

  // `held` with each time as people read it in the zone `structures` gives
  // its label (UTC without them), and `fields` at their place; the slots
  // are cleared.
  std::string Fill(std::string_view held, const ItemStructures *structures,
                   std::string_view fields);

 private:
  struct TimeSlot {
    std::size_t at;
    std::string value;
    uint32_t label;
  };

  std::vector<TimeSlot> times_;
  std::optional<std::size_t> fields_;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_HEADER_SLOTS_H
