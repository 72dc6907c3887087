// The zone an item's times are shown in, as the item stores it: a zone
// definition (its key name and its rules by year), or a TimeZoneStruct's
// one rule with the description stored beside it (calendar/time_zone.h).
#ifndef MSGVIEW_RENDER_ITEM_ZONE_H
#define MSGVIEW_RENDER_ITEM_ZONE_H

#include <chrono>
#include <optional>
#include <string>

#include "calendar/time_zone.h"

namespace msgview {

class ItemZone {
 public:
  // A definition with at least one rule.
  explicit ItemZone(calendar::ZoneDefinition definition);
  ItemZone(const calendar::ZoneRule &rule, std::string description);

  // `utc` in the zone: the rule of its year, daylight saving by date.
  calendar::LocalTime Local(std::chrono::sys_seconds utc) const;
  // The zone as its field names it: the key name or the description, else
  // its offsets, "UTC+01:00, daylight saving UTC+02:00" (the definition's
  // rule in force).
  std::string Name() const;

  bool operator==(const ItemZone &) const = default;

 private:
  std::optional<calendar::ZoneDefinition> definition_;
  calendar::ZoneRule rule_;
  std::string name_;
};

// "UTC+01:00", "UTC-03:30", "UTC+00:00".
std::string OffsetText(std::chrono::minutes offset);

}  // namespace msgview

#endif  // MSGVIEW_RENDER_ITEM_ZONE_H
