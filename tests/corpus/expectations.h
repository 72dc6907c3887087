// What `msgview -f json` must write for a message, worked out from the
// message's own streams, and the comparison of that with what it wrote.
#ifndef MSGFILTER_TESTS_CORPUS_EXPECTATIONS_H
#define MSGFILTER_TESTS_CORPUS_EXPECTATIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "json_check.h"

namespace corpusjson {

struct Expectation {
  // The keys checked, as an object: a key with a null value must be absent,
  // a key left out is not checked.
  jsoncheck::Value message;
  // No plain body but an HTML one: `body` is only checked to be a
  // non-empty string.
  bool bodyNonEmpty = false;
  // Odd things in the data, for the dump.
  std::vector<std::string> notes;
};

// `fileArg` is the path as msgview is given it.
Expectation Expect(const corpus::GsfMessage &file, const std::string &fileArg);

// One line per difference: the key's path, the expected and the actual value.
std::vector<std::string> Compare(const jsoncheck::Value &expected, const jsoncheck::Value &actual);

// A FILETIME (100 ns ticks since 1601-01-01) as RFC 3339 UTC with seconds,
// as "sent" and "received" hold it; nullopt for zero.
std::optional<std::string> Rfc3339(std::optional<uint64_t> ticks);

// A value as JSON, on one line (a null is written as null).
std::string ToJson(const jsoncheck::Value &value);

}  // namespace corpusjson

#endif
