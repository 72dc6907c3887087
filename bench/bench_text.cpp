/*
 * Builds pseudo-random body text and tallies its bytes. BodyText draws every choice from one
 * Random in a fixed order, so adding or moving a draw changes the text that follows for a given
 * seed. CountText keeps no state between calls.
 */
#include "bench_text.h"

#include <array>
#include <string_view>

namespace bench {
namespace {

// A small linear congruential generator: fixed output on every platform.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next(std::uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat soonest, so eight are dropped. The bound must not be
    // zero.
    return (state_ >> 8) % bound;
  }

 private:
  std::uint32_t state_;
};

constexpr std::array<std::string_view, 48> kWords = {
    "the",      "of",        "and",     "to",      "a",        "in",       "for",    "is",
    "on",       "that",      "by",      "this",    "with",     "you",      "it",     "not",
    "or",       "be",        "are",     "from",    "at",       "as",       "your",   "all",
    "report",   "quarterly", "figures", "meeting", "Thursday", "attached", "please", "review",
    "budget",   "Regards",   "project", "team",    "schedule", "update",   "draft",  "final",
    "customer", "invoice",   "2026",    "Q3",      "agenda",   "notes",    "Ann",    "Bob"};

}  // namespace

std::string BodyText(std::size_t size, std::uint32_t seed) {
  Random random(seed);
  std::string text;
  // A pass adds at most 14 bytes (a nine-letter word, punctuation, two CR LFs), so the spare 64
  // prevent reallocation.
  text.reserve(size + 64);
  std::size_t lineStart = 0;
  while (text.size() < size) {
    const std::uint32_t roll = random.Next(1000);
    if (roll < 8) {
      text += '\t';
    } else if (roll < 18) {
      // A Latin-1 letter, as 8-bit bodies carry them: dropped by the filter.
      static constexpr char kLatin1[] = {'\xE9', '\xE8', '\xFC', '\xF6', '\xE4', '\xDF'};
      text += kLatin1[random.Next(sizeof kLatin1)];
    } else if (roll < 19) {
      text += random.Next(2) == 0 ? '\f' : '\n';
    } else {
      text += kWords[random.Next(kWords.size())];
    }
    const std::uint32_t punct = random.Next(100);
    if (punct < 6) text += ',';
    if (punct >= 6 && punct < 10) text += '.';
    // The limit, 60 to 79 bytes, is drawn anew on each pass, which varies the line lengths.
    if (text.size() - lineStart > 60 + random.Next(20)) {
      text += "\r\n";
      if (random.Next(6) == 0) text += "\r\n";  // a paragraph
      lineStart = text.size();
    } else {
      text += ' ';
    }
  }
  // Cuts the overshoot of the last pass, which can leave a final CR without its LF.
  text.resize(size);
  return text;
}

TextCounts CountText(const std::string &text) {
  TextCounts counts;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b >= 0x20 && b <= 0x7F) {
      ++counts.chars;
      ++i;
    } else if (b == 0x0D) {
      ++counts.breaks;
      // After a CR in the last byte, i ends beyond the size and the loop stops.
      i += 2;
    } else {
      if (b == 0x09) ++counts.tabs;
      ++i;
    }
  }
  return counts;
}

}  // namespace bench
