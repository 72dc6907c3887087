// calendar_fuzz: arbitrary bytes as a recurrence blob, a TimeZoneStruct, a
// zone definition and a verb stream. Checks what the decoders promise: no
// read past the input (the sanitizer's part), no count beyond what the
// bytes can hold, a notice exactly when the value is not whole, texts in
// well-formed UTF-8, local time at one of the zone's two offsets, and the
// same bytes decoded twice give the same value.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../rtf/checks.h"
#include "calendar/recurrence.h"
#include "calendar/time_zone.h"
#include "calendar/verbs.h"

namespace {

using namespace msgview::calendar;

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckText(const std::optional<std::string> &text) {
  if (text) rtf_fuzz::CheckUtf8(*text);
}

void CheckRecurrence(std::string_view bytes) {
  const DecodedRecurrence out = DecodeRecurrence(bytes);
  Check(out.ok == out.notice.empty());
  Check(!out.ok || out.pattern);
  if (out.pattern) {
    Check((out.pattern->deleted.size() + out.pattern->modified.size()) * 4 <= bytes.size());
  }
  if (out.appointment) {
    Check(out.pattern.has_value());
    Check(out.appointment->exceptions.size() * 14 <= bytes.size());
    for (const RecurrenceException &e : out.appointment->exceptions) {
      CheckText(e.subject);
      CheckText(e.location);
      Check(e.subject_8bit.has_value() == ((e.override_flags & kOverrideSubject) != 0));
    }
  }
  Check(DecodeRecurrence(bytes) == out);
}

void CheckLocal(const ZoneRule &rule) {
  using namespace std::chrono;
  for (const sys_days day : {sys_days{2024y / January / 15}, sys_days{2024y / July / 15}}) {
    const LocalTime local = ToLocal(day + 12h, rule);
    const minutes standard{-(rule.bias + rule.standard_bias)};
    const minutes daylight{-(rule.bias + rule.daylight_bias)};
    Check(local.offset == (local.daylight ? daylight : standard));
    Check(local.time == local_seconds{(day + 12h).time_since_epoch()} + local.offset);
  }
}

void CheckZones(std::string_view bytes) {
  const DecodedTimeZone zone = DecodeTimeZoneStruct(bytes);
  Check(zone.ok == zone.notice.empty());
  if (zone.zone) CheckLocal(zone.zone->rule);
  Check(DecodeTimeZoneStruct(bytes) == zone);

  const DecodedZoneDefinition definition = DecodeZoneDefinition(bytes);
  Check(definition.ok == definition.notice.empty());
  Check(!definition.ok || definition.definition);
  if (definition.definition) {
    rtf_fuzz::CheckUtf8(definition.definition->key_name);
    Check(definition.definition->rules.size() * 66 <= bytes.size());
    for (const ZoneRuleRecord &record : definition.definition->rules) CheckLocal(record.rule);
    if (!definition.definition->rules.empty()) {
      Check(definition.definition->Effective() != nullptr);
      Check(definition.definition->ForYear(2024) != nullptr);
    }
  }
  Check(DecodeZoneDefinition(bytes) == definition);
}

void CheckVerbs(std::string_view bytes) {
  const DecodedVerbs out = DecodeVerbStream(bytes);
  Check(out.ok == out.notice.empty());
  Check(out.verbs.size() * 37 <= bytes.size());
  for (const Verb &verb : out.verbs) CheckText(verb.display_name);
  for (const std::string &name : VotingOptionNames(out.verbs)) rtf_fuzz::CheckUtf8(name);
  Check(DecodeVerbStream(bytes) == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  CheckRecurrence(bytes);
  CheckZones(bytes);
  CheckVerbs(bytes);
  return 0;
}
