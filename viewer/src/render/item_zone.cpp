/*
 * Takes a stored zone from its definition or its single rule to local times and a display name;
 * the definition, when there is one, decides Local, and rule_ serves Name and the other case.
 */
#include "item_zone.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace msgview {

ItemZone::ItemZone(calendar::ZoneDefinition definition) : definition_(std::move(definition)) {
  name_ = definition_->key_name;
  if (const calendar::ZoneRuleRecord *effective = definition_->Effective()) {
    rule_ = effective->rule;
  }
}

ItemZone::ItemZone(const calendar::ZoneRule &rule, std::string description)
    : rule_(rule), name_(std::move(description)) {}

calendar::LocalTime ItemZone::Local(std::chrono::sys_seconds utc) const {
  return definition_ ? calendar::ToLocal(utc, *definition_) : calendar::ToLocal(utc, rule_);
}

std::string ItemZone::Name() const {
  if (!name_.empty()) return name_;
  // A bias is what local time lacks to UTC, hence the minus: bias -60 and standard_bias 0 give
  // UTC+01:00.
  std::string name = OffsetText(std::chrono::minutes{-(rule_.bias + rule_.standard_bias)});
  if (rule_.HasDaylight()) {
    name += ", daylight saving " +
            OffsetText(std::chrono::minutes{-(rule_.bias + rule_.daylight_bias)});
  }
  return name;
}

std::string OffsetText(std::chrono::minutes offset) {
  const long long minutes = offset.count();
  const long long magnitude = std::llabs(minutes);
  char text[32];
  // The sign is written apart, as -30 / 60 is 0 and would lose it.
  std::snprintf(text, sizeof text, "UTC%c%02lld:%02lld", minutes < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  return text;
}

}  // namespace msgview
