// The voting buttons of a message (named property 0x8520 of PSETID_Common,
// PidLidVerbStream), decoded once for every output. (A meeting response's
// answer is the filter's to tell, by its class: VwExtendedArea.meeting.)
//
// Verb stream, little-endian: Version u16 (0x0102), Count u32, Count
// VoteOption records: VerbType u32, DisplayName (u8 count + 8-bit text),
// MsgClsName (the same), Internal1String (the same), DisplayNameRepeat (the
// same), Internal2 u32, Internal3 u8, fUseUSHeaders u32, Internal4 u32,
// SendBehavior u32, Internal5 u32, ID u32, Internal6 u32. Then Version2 u16
// (0x0104) and Count VoteOptionExtras: DisplayName (u8 count + UTF-16 units)
// and DisplayNameRepeat (the same). Older writers end after the records.
#ifndef MSGVIEW_CALENDAR_VERBS_H
#define MSGVIEW_CALENDAR_VERBS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgview::calendar {

struct Verb {
  std::uint32_t type = 0;
  std::string display_name_8bit;   // in the message's code page
  std::string message_class_8bit;  // e.g. "IPM.Note"
  std::uint32_t use_us_headers = 0;
  std::uint32_t send_behavior = 0;
  std::uint32_t id = 0;
  // From the 0x0104 block: the name in UTF-8.
  std::optional<std::string> display_name;

  bool operator==(const Verb &) const = default;
};

struct DecodedVerbs {
  bool ok = false;
  std::string notice;  // "verb stream: ..."; empty when ok
  // The verbs read whole, in the stream's order; each with its UTF-16 name
  // when the 0x0104 block was read whole.
  std::vector<Verb> verbs;

  bool operator==(const DecodedVerbs &) const = default;
};

DecodedVerbs DecodeVerbStream(std::string_view bytes);

// Whether a verb is one of a voting option's, not one of the reply and
// forward verbs the stream also lists (Exchange's verb ids 102 to 108).
bool IsVotingOption(const Verb &verb);

// The voting options' names in order: the UTF-16 name, else the 8-bit one
// when it is ASCII; an option with neither is left out (its name needs the
// message's code page: `Verb::display_name_8bit`).
std::vector<std::string> VotingOptionNames(const std::vector<Verb> &verbs);

}  // namespace msgview::calendar

#endif
