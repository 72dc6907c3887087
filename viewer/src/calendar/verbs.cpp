/*
 * Decodes a verb stream into a list of verbs and picks the voting choices out of such a list. The
 * stream is read in two passes: first the option records with their 8-bit names, then, if bytes
 * remain, a second version word and the Unicode names, matched to the verbs by position. A fault
 * ends decoding with a notice, and the verbs read whole before it stay in the result.
 */
#include "calendar/verbs.h"

#include <utility>

#include "calendar/bytes.h"

namespace msgview::calendar {
namespace {

constexpr std::uint16_t kVersion = 0x0102;
constexpr std::uint16_t kVersion2 = 0x0104;
// The smallest VoteOption: four empty texts and the fixed fields.
constexpr std::size_t kVoteOptionMin = 4 + 4 * 1 + 4 + 1 + 6 * 4;
// The smallest VoteOptionExtras: two empty names.
constexpr std::size_t kExtrasMin = 2;

// Exchange's own verbs (reply, reply to all, forward, post, reply to folder).
constexpr std::uint32_t kFirstExchangeVerb = 102;
constexpr std::uint32_t kLastExchangeVerb = 108;

bool Text8(Cursor &in, std::string *text) {
  std::uint8_t count = 0;
  return in.U8(&count) && in.Bytes(count, text);
}

// The count is in UTF-16 units, so a count of 3 takes 6 bytes of the stream, where Text8 would
// take 3.
bool Text16(Cursor &in, std::string *text) {
  std::uint8_t count = 0;
  return in.U8(&count) && in.Utf16(count, text);
}

// Fields that are not kept still have to be read, to bring the cursor to the next one; internal is
// overwritten four times for that. On false the verb may be half filled, and the caller drops it.
bool ReadVoteOption(Cursor &in, Verb *verb) {
  std::string internal1;
  std::string repeat;
  std::uint32_t internal = 0;
  std::uint8_t internal3 = 0;
  return in.U32(&verb->type) && Text8(in, &verb->display_name_8bit) &&
         Text8(in, &verb->message_class_8bit) && Text8(in, &internal1) && Text8(in, &repeat) &&
         in.U32(&internal) && in.U8(&internal3) && in.U32(&verb->use_us_headers) &&
         in.U32(&internal) && in.U32(&verb->send_behavior) && in.U32(&internal) &&
         in.U32(&verb->id) && in.U32(&internal);
}

}  // namespace

DecodedVerbs DecodeVerbStream(std::string_view bytes) {
  DecodedVerbs out;
  const auto fail = [&out](std::string detail) {
    out.notice = "verb stream: " + std::move(detail);
    return std::move(out);
  };
  Cursor in(bytes);
  const auto cut = [&in, &fail](std::string_view what) {
    return fail("the stream ends at byte " + std::to_string(in.size()) + ", in " +
                std::string(what));
  };
  std::uint16_t version = 0;
  std::uint32_t count = 0;
  if (!in.U16(&version)) return cut("the version");
  if (version != kVersion) return fail("version " + Hex16(version) + ", not 0x0102");
  if (!in.U32(&count)) return cut("the count");
  // At 37 bytes a verb, 2 verbs need at least 74. The product is taken in 64 bits because a large
  // count would overflow 32.
  if (static_cast<std::uint64_t>(count) * kVoteOptionMin > in.left()) {
    return fail(std::to_string(count) + " verbs declared, with " + std::to_string(in.left()) +
                " bytes left");
  }
  out.verbs.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    Verb verb;
    if (!ReadVoteOption(in, &verb)) return cut("verb " + std::to_string(k + 1));
    out.verbs.push_back(std::move(verb));
  }
  // A writer before the Unicode names ends here.
  if (in.left() == 0) {
    out.ok = true;
    return out;
  }
  std::uint16_t version2 = 0;
  // From here on a fault still returns the full list of verbs, with their 8-bit names.
  if (!in.U16(&version2)) return cut("the second version");
  if (version2 != kVersion2) return fail("second version " + Hex16(version2) + ", not 0x0104");
  if (static_cast<std::uint64_t>(count) * kExtrasMin > in.left()) {
    return fail(std::to_string(count) + " Unicode names declared, with " +
                std::to_string(in.left()) + " bytes left");
  }
  // The names are kept only when all of them were read.
  std::vector<std::string> names(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    std::string repeat;
    if (!Text16(in, &names[k]) || !Text16(in, &repeat)) {
      return cut("the Unicode names of verb " + std::to_string(k + 1));
    }
  }
  // Runs before the check for trailing bytes, so that fault leaves the Unicode names in place.
  for (std::uint32_t k = 0; k < count; ++k) out.verbs[k].display_name = std::move(names[k]);
  if (in.left() != 0) return fail(std::to_string(in.left()) + " bytes after the names");
  out.ok = true;
  return out;
}

bool IsVotingOption(const Verb &verb) {
  // Both ends belong to the excluded range: 101 and 109 are voting options, 102 and 108 are not.
  return verb.id < kFirstExchangeVerb || verb.id > kLastExchangeVerb;
}

std::vector<std::string> VotingOptionNames(const std::vector<Verb> &verbs) {
  std::vector<std::string> names;
  for (const Verb &verb : verbs) {
    if (!IsVotingOption(verb)) continue;
    if (verb.display_name) {
      names.push_back(*verb.display_name);
      continue;
    }
    // No code page is given here, so an 8-bit name is used only when it is pure ASCII. Others are
    // left out, and the list can be shorter than the number of voting verbs.
    bool ascii = true;
    for (const char c : verb.display_name_8bit)
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) names.push_back(verb.display_name_8bit);
  }
  return names;
}

}  // namespace msgview::calendar
