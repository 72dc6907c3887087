// Writes a message whose body stream is as large as asked (a gibibyte takes
// a second): a version-4 compound file laid out by the tests' compound-file
// writer (tests/cfbdamage), with the body in ordinary sectors and everything
// else in the mini stream. The body starts
// with `head`, then `textLines` lines BodyLine(0), BodyLine(1), ... each
// ended by CR LF (written out as they are made, so the writer stays small),
// and its last sector starts with `tail`; the sectors between are never
// written, so the file is sparse there and reads back as zero bytes, which
// the filter drops.
#ifndef MSGFILTER_TESTS_LIMITS_BIG_MESSAGE_H
#define MSGFILTER_TESTS_LIMITS_BIG_MESSAGE_H

#include <cstdint>
#include <string>

namespace limits {

struct BigMessage {
  std::string subject = "Big";
  uint64_t bodySize = uint64_t{1} << 30;  // a multiple of 4096, at least 8192
  std::string head = "Begin\r\n";
  uint64_t textLines = 0;
  std::string tail = "End";
};

// Line `index` of a big message's text, without its line end.
std::string BodyLine(uint64_t index);

// False, with *error, when the file cannot be written.
bool WriteBigMessage(const std::string &path, const BigMessage &message, std::string *error);

}  // namespace limits

#endif
