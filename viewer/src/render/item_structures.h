// The structures an item stores that text and html show as labelled fields
// and by which they show its times: the recurrence, the zones, the voting
// buttons and the button chosen, each read from the stream its part record
// names (VW_PART_RECURRENCE to VW_PART_VERB_RESPONSE) and decoded by
// calendar/. The records come after the header fields, so the formats hold
// their header until they did (header_slots.h).
//
// The item's zone: the start zone definition, else the TimeZoneStruct with
// its description; the end time's the end zone definition, else the start
// zone. Every other time of the item (sent, received, created, modified)
// is in the start zone. An item that stores none, as an ordinary mail does,
// has its times in UTC.
#ifndef MSGVIEW_RENDER_ITEM_STRUCTURES_H
#define MSGVIEW_RENDER_ITEM_STRUCTURES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/recurrence.h"
#include "calendar/time_zone.h"
#include "document_access.h"
#include "item_zone.h"
#include "msgfilter/extended.h"

namespace msgview {

// A labelled field of the host's own: its label text and its value, UTF-8
// on one line.
struct PeopleField {
  std::string_view label;
  std::string value;

  bool operator==(const PeopleField &) const = default;
};

class ItemStructures {
 public:
  // Whether a part record of this kind is one of the structures.
  static bool Takes(uint32_t kind);
  // The structure `record` names, read through `access` and decoded; a
  // damaged one gives no field and no zone, and its notice (access.Warn).
  void Part(const PartRecord &record, DocumentAccess &access);

  // The zone the time of a field of `label` is shown in; null for none.
  const ItemZone *ZoneFor(uint32_t label) const;
  // The fields, in this order: "Recurrence pattern", "Deleted occurrences",
  // "Modified occurrences", "Time zone" (or "Start time zone" and "End time
  // zone" when the end's differs), "Voting options", "Voting response".
  std::vector<PeopleField> Fields() const;

 private:
  void SettleZones();

  std::optional<calendar::DecodedRecurrence> recurrence_;
  std::optional<ItemZone> startDefinition_, endDefinition_;
  std::optional<calendar::ZoneRule> zoneStruct_;
  std::string description_;
  // The zones settled from the above as each record comes.
  std::optional<ItemZone> start_, end_;
  std::vector<std::string> options_;
  std::string response_;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_ITEM_STRUCTURES_H
