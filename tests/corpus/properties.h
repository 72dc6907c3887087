// The properties of one storage of a message (the message itself, a
// recipient, an attachment, an embedded message), read straight from its
// streams: fixed-size values from the property stream, the others from their
// "__substg1.0_TTTTTTTT" streams.
#ifndef MSGFILTER_TESTS_CORPUS_PROPERTIES_H
#define MSGFILTER_TESTS_CORPUS_PROPERTIES_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corpus_files.h"

namespace corpusjson {

// Property stream header sizes.
constexpr std::size_t kTopHeader = 32;
constexpr std::size_t kEmbeddedHeader = 24;
constexpr std::size_t kPartHeader = 8;  // a recipient or an attachment

constexpr uint16_t kTypeLong = 0x0003;
constexpr uint16_t kTypeBoolean = 0x000B;
constexpr uint16_t kTypeTime = 0x0040;
constexpr uint16_t kTypeBinary = 0x0102;

class Properties {
 public:
  // `storage` is the path of the storage from the root ("" for the root).
  Properties(const corpus::GsfMessage &file, std::string storage, std::size_t headerSize);

  // The value of a fixed-size property from the property stream: a long or
  // a boolean in the low bits, a time as its 64 bits.
  std::optional<uint64_t> Fixed(uint16_t id, uint16_t type) const;

  // A string property decoded to code points: the UTF-16LE stream (001F)
  // when there is one, else the 8-bit stream (001E) in `codePage`.
  std::optional<std::u32string> Text(uint16_t id, uint32_t codePage) const;

  // The bytes of the stream of a property of type `type`.
  std::optional<std::string> Bytes(uint16_t id, uint16_t type) const;

  // Whether the storage has a child named for the tag (stream or storage).
  bool Has(uint16_t id, uint16_t type) const;

  // The paths of the child storages whose names start with `prefix`, in the
  // order of the number after it.
  std::vector<std::string> Parts(const std::string &prefix) const;

  const std::string &storage() const { return storage_; }
  // Odd things seen while reading, for the dump.
  const std::vector<std::string> &notes() const { return notes_; }

 private:
  std::string Path(const std::string &child) const;

  const corpus::GsfMessage &file_;
  std::string storage_;
  std::map<uint32_t, uint64_t> fixed_;        // tag -> value
  std::map<std::string, std::string> names_;  // upper-cased child name -> name
  std::vector<std::string> notes_;
};

}  // namespace corpusjson

#endif
