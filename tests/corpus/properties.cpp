/*
 * Indexes one storage of a message when constructed, then answers lookups from that index. The
 * constructor maps upper-cased child names to their real names and property tags to the 8-byte
 * values of the property stream. Fixed reads only the second map; Has, Bytes and Parts go through
 * the first, and Text decodes what Bytes returns. Stream contents are fetched from the file on
 * each call through a stored reference, so the message must outlive this object. Irregular data is
 * recorded as a note and reading goes on.
 */
#include "properties.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "text.h"

namespace corpusjson {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string TagName(uint16_t id, uint16_t type) {
  char name[32];
  std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", id, type);
  return name;
}

// Little-endian: 1F 00 37 00 gives 0x0037001F. The caller must make sure that `at + size` is
// within `bytes` and that `size` is at most 8.
uint64_t Le(const std::string &bytes, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

}  // namespace

Properties::Properties(const corpus::GsfMessage &file, std::string storage, std::size_t headerSize)
    : file_(file), storage_(std::move(storage)) {
  for (const std::string &name : file_.Children(storage_).value_or(std::vector<std::string>{})) {
    const std::string upper = Upper(name);
    // Only the part after the 12-character prefix is compared, so "__substg1.0_0037001f" is noted
    // and "__substg1.0_0037001F" is not.
    if (upper.rfind("__SUBSTG1.0_", 0) == 0 && name.substr(12) != upper.substr(12)) {
      notes_.push_back(storage_ + ": stream name in lower case: " + name);
    }
    // emplace keeps the first entry, so of two names differing only in case the later one is
    // unreachable.
    if (!names_.emplace(upper, name).second) {
      notes_.push_back(storage_ + ": two children named " + name);
    }
  }
  const auto streamName = names_.find("__PROPERTIES_VERSION1.0");
  const std::optional<std::string> stream =
      streamName == names_.end() ? std::nullopt : file_.Stream(Path(streamName->second));
  // names_ is already filled here, so string lookups still work while Fixed finds nothing.
  if (!stream) {
    notes_.push_back(storage_ + ": no property stream");
    return;
  }
  // The size test comes first because the unsigned subtraction would wrap on a stream shorter than
  // its header.
  if (stream->size() < headerSize || (stream->size() - headerSize) % 16 != 0) {
    notes_.push_back(storage_ + ": property stream of " + std::to_string(stream->size()) +
                     " bytes");
  }
  // Each 16-byte entry has its tag in bytes 0-3 and its value in bytes 8-15. An incomplete last
  // entry is not read.
  for (std::size_t at = headerSize; at + 16 <= stream->size(); at += 16) {
    const auto tag = static_cast<uint32_t>(Le(*stream, at, 4));
    if (!fixed_.emplace(tag, Le(*stream, at + 8, 8)).second) {
      char text[16];
      std::snprintf(text, sizeof text, "%08X", tag);
      notes_.push_back(storage_ + ": property " + text + " stored twice (the first kept)");
    }
  }
  for (const auto &[upper, name] : names_) {
    // 20 characters are the prefix plus eight hex digits, so longer names with a suffix are passed
    // over.
    if (upper.size() == 20 && upper.rfind("__SUBSTG1.0_", 0) == 0 && upper.ends_with("001F") &&
        names_.count(upper.substr(0, 16) + "001E") != 0) {
      notes_.push_back(storage_ + ": both 001E and 001F streams for " + upper.substr(12, 4));
    }
  }
}

std::string Properties::Path(const std::string &child) const {
  return storage_.empty() ? child : storage_ + "/" + child;
}

std::optional<uint64_t> Properties::Fixed(uint16_t id, uint16_t type) const {
  const auto it = fixed_.find(static_cast<uint32_t>(id) << 16 | type);
  if (it == fixed_.end()) return std::nullopt;
  // The value field is 8 bytes wide whatever the type, so the bytes beyond a long or a boolean are
  // masked off.
  switch (type) {
    case kTypeLong:
      return it->second & 0xFFFFFFFFu;
    case kTypeBoolean:
      return it->second & 0xFFFFu;
    default:
      return it->second;
  }
}

bool Properties::Has(uint16_t id, uint16_t type) const {
  return names_.count(Upper(TagName(id, type))) != 0;
}

std::optional<std::string> Properties::Bytes(uint16_t id, uint16_t type) const {
  const auto it = names_.find(Upper(TagName(id, type)));
  if (it == names_.end()) return std::nullopt;
  return file_.Stream(Path(it->second));
}

std::optional<std::u32string> Properties::Text(uint16_t id, uint32_t codePage) const {
  // Presence decides, not content: a wide stream that decodes to an empty string still wins over
  // 001E.
  if (const auto wide = Bytes(id, 0x001F)) return FromUtf16(*wide);
  if (const auto narrow = Bytes(id, 0x001E)) {
    // Fails only when iconv has no converter for the page; undecodable bytes do not lead to the
    // 1252 fallback.
    if (auto text = FromCodePage(*narrow, codePage)) return text;
    return FromCodePage(*narrow, 1252);
  }
  return std::nullopt;
}

std::vector<std::string> Properties::Parts(const std::string &prefix) const {
  std::vector<std::pair<unsigned long, std::string>> parts;
  const std::string upper = Upper(prefix);
  for (const auto &[key, name] : names_) {
    if (key.rfind(upper, 0) != 0) continue;
    // The suffix is read as hex because the map's order is textual: "10" sorts before "A" there,
    // but 10 comes before 16 here.
    parts.emplace_back(std::strtoul(key.c_str() + upper.size(), nullptr, 16), Path(name));
  }
  std::sort(parts.begin(), parts.end());
  std::vector<std::string> paths;
  paths.reserve(parts.size());
  for (auto &part : parts) paths.push_back(std::move(part.second));
  return paths;
}

}  // namespace corpusjson
