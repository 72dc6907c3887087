/*
 * Turns an item's stored structures into labelled fields for people and into the zones its times
 * are shown in. Part() reads and decodes one stream at a time and keeps the result; a stream that
 * cannot be read or decoded adds no field, at most a warning. Zone parts also run SettleZones(),
 * which derives start_ and end_ afresh, so they may come in any order. ZoneFor() and Fields() read
 * what has been gathered so far, so they belong after the last part.
 */
#include "item_structures.h"

#include <cstring>
#include <utility>

#include "calendar/verbs.h"
#include "escape.h"
#include "msgunicode/utf8.h"
#include "people_recurrence.h"

namespace msgview {
namespace {

// The most bytes of a structure read.
constexpr std::size_t kStructureLimit = 64 << 10;

// Stored text as one line of UTF-8: UTF-16LE when wide, else UTF-8 where
// valid and Latin-1 where not; control characters as spaces, the zero
// units that end it and the spaces around it left out.
std::string OneLine(std::string_view bytes, bool wide) {
  const std::string utf8 = wide ? Utf8OfUtf16(bytes) : std::string(bytes);
  std::string line;
  for (std::size_t at = 0; at < utf8.size();) {
    uint32_t code = msgunicode::NextCodePointOrLatin1(utf8, &at);
    // The first zero ends the text, even when more bytes follow it.
    if (code == 0) break;
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) code = ' ';
    AppendUtf8(&line, code);
  }
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

void Warn(DocumentAccess &access, std::string notice) {
  if (!notice.empty()) access.Warn(std::move(notice));
}

std::optional<ItemZone> Definition(std::string_view bytes, DocumentAccess &access) {
  calendar::DecodedZoneDefinition decoded = calendar::DecodeZoneDefinition(bytes);
  // A definition without rules counts as none, so the caller's slot ends up empty and
  // SettleZones() can fall back.
  if (!decoded.ok || !decoded.definition || decoded.definition->rules.empty()) {
    Warn(access, std::move(decoded.notice));
    return std::nullopt;
  }
  decoded.definition->key_name = OneLine(decoded.definition->key_name, false);
  return ItemZone(std::move(*decoded.definition));
}

}  // namespace

bool ItemStructures::Takes(uint32_t kind) {
  // A range test: it relies on the structure kinds being numbered contiguously between these two.
  return kind >= VW_PART_RECURRENCE && kind <= VW_PART_VERB_RESPONSE;
}

void ItemStructures::Part(const PartRecord &record, DocumentAccess &access) {
  if (!Takes(record.kind)) return;
  const std::string_view path(record.path, strnlen(record.path, VW_ATTACH_PATH_SIZE));
  const std::optional<std::string> bytes = access.ReadStream(path, kStructureLimit);
  if (!bytes) return;
  const bool wide = (record.flags & VW_PART_WIDE) != 0;
  switch (record.kind) {
    case VW_PART_RECURRENCE: {
      calendar::DecodedRecurrence decoded = calendar::DecodeRecurrence(*bytes);
      if (!decoded.ok || !decoded.pattern) {
        Warn(access, std::move(decoded.notice));
        return;
      }
      recurrence_ = std::move(decoded);
      // Parts that have no bearing on the zones return here; those that do break out to
      // SettleZones() below.
      return;
    }
    case VW_PART_TIME_ZONE: {
      const calendar::DecodedTimeZone decoded = calendar::DecodeTimeZoneStruct(*bytes);
      if (!decoded.ok || !decoded.zone) {
        Warn(access, decoded.notice);
        return;
      }
      zoneStruct_ = decoded.zone->rule;
      break;
    }
    case VW_PART_TIME_ZONE_TEXT:
      description_ = OneLine(*bytes, wide);
      break;
    case VW_PART_ZONE_START:
      // Unlike the struct above, a failed definition clears an earlier one.
      startDefinition_ = Definition(*bytes, access);
      break;
    case VW_PART_ZONE_END:
      endDefinition_ = Definition(*bytes, access);
      break;
    case VW_PART_VERBS: {
      const calendar::DecodedVerbs decoded = calendar::DecodeVerbStream(*bytes);
      if (!decoded.ok) {
        Warn(access, decoded.notice);
        return;
      }
      // A later verb stream replaces the options instead of adding to them.
      options_.clear();
      for (const std::string &name : calendar::VotingOptionNames(decoded.verbs)) {
        std::string line = OneLine(name, false);
        if (!line.empty()) options_.push_back(std::move(line));
      }
      return;
    }
    case VW_PART_VERB_RESPONSE:
      response_ = OneLine(*bytes, wide);
      return;
    default:
      return;
  }
  SettleZones();
}

// The start takes its own definition first, then the plain struct named by description_; the
// description alone makes no zone. The end falls back to the start's zone, but never the reverse:
// with only an end definition, start_ stays empty.
void ItemStructures::SettleZones() {
  start_.reset();
  if (startDefinition_) {
    start_ = startDefinition_;
  } else if (zoneStruct_) {
    start_ = ItemZone(*zoneStruct_, description_);
  }
  end_ = endDefinition_ ? endDefinition_ : start_;
}

const ItemZone *ItemStructures::ZoneFor(uint32_t label) const {
  // Every label but the end's uses the start's zone. The pointer is into this object, so a later
  // zone part can invalidate it.
  const std::optional<ItemZone> &zone = label == VW_XLABEL_END ? end_ : start_;
  return zone ? &*zone : nullptr;
}

std::vector<PeopleField> ItemStructures::Fields() const {
  std::vector<PeopleField> fields;
  const auto add = [&fields](std::string_view label, std::string value) {
    if (!value.empty()) fields.push_back({label, std::move(value)});
  };
  if (recurrence_) {
    add("Recurrence pattern", RecurrenceForPeople(*recurrence_->pattern));
    add("Deleted occurrences", DeletedOccurrences(*recurrence_));
    add("Modified occurrences", ModifiedOccurrences(*recurrence_));
  }
  // Two lines only when the zones differ; an end zone without a start zone is not listed.
  if (start_ && end_ && !(*start_ == *end_)) {
    add("Start time zone", start_->Name());
    add("End time zone", end_->Name());
  } else if (start_) {
    add("Time zone", start_->Name());
  }
  std::string options;
  // Joined as "Yes; No"; without options the string stays empty and add() drops the field.
  for (const std::string &option : options_) options += (options.empty() ? "" : "; ") + option;
  add("Voting options", std::move(options));
  add("Voting response", response_);
  return fields;
}

}  // namespace msgview
