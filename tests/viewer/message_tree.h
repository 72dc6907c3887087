// A compound file written from a tree of storages and streams, with property
// streams built entry by entry: what the extended rendering reads below the
// top level (recipients, attachments, embedded messages). Written with
// libgsf's writer.
#ifndef MSGVIEW_TESTS_MESSAGE_TREE_H
#define MSGVIEW_TESTS_MESSAGE_TREE_H

#include <gsf/gsf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace viewertest {

// One storage: its streams and its sub-storages, by name.
struct StorageNode {
  std::map<std::string, std::string> streams;
  std::map<std::string, std::unique_ptr<StorageNode>> storages;

  StorageNode &Sub(const std::string &name) {
    auto &slot = storages[name];
    if (!slot) slot = std::make_unique<StorageNode>();
    return *slot;
  }
};

// The property stream of one storage and its string streams.
class Properties {
 public:
  // `header` bytes before the entries: 32 for a message, 24 for an embedded
  // one, 8 for a recipient or an attachment.
  explicit Properties(std::size_t header) : stream_(header, '\0') {}

  // The counts of a message's header (bytes 16 to 23).
  Properties &Counts(uint32_t recipients, uint32_t attachments) {
    Put32(16, recipients);
    Put32(20, attachments);
    return *this;
  }
  Properties &Int32(uint32_t tag, uint32_t value) { return Entry(tag, value); }
  Properties &Bool(uint32_t tag, bool value) { return Entry(tag, value ? 1 : 0); }
  Properties &Time(uint32_t tag, uint64_t filetime) { return Entry(tag, filetime); }
  Properties &Double(uint32_t tag, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Entry(tag, bits);
  }
  // An 8-bit string (type 0x001E): the bytes and a zero.
  Properties &String(uint32_t tag, std::string_view text) {
    std::string bytes(text);
    bytes += '\0';
    return Stream(tag, std::move(bytes));
  }
  // A UTF-16LE string (type 0x001F) of code units.
  Properties &Unicode(uint32_t tag, std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    bytes.append(2, '\0');
    return Stream(tag, std::move(bytes));
  }
  Properties &Binary(uint32_t tag, std::string bytes) { return Stream(tag, std::move(bytes)); }

  // Into `node`: "__properties_version1.0" and the string streams.
  void Into(StorageNode &node) const {
    node.streams["__properties_version1.0"] = stream_;
    for (const auto &[name, bytes] : streams_) node.streams[name] = bytes;
  }

 private:
  Properties &Entry(uint32_t tag, uint64_t value) {
    std::string entry(16, '\0');
    Le(&entry, 0, tag, 4);
    Le(&entry, 4, 0x6, 4);
    Le(&entry, 8, value, 8);
    stream_ += entry;
    return *this;
  }
  Properties &Stream(uint32_t tag, std::string bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "__substg1.0_%08X", tag);
    Entry(tag, bytes.size());
    streams_[name] = std::move(bytes);
    return *this;
  }
  void Put32(std::size_t at, uint32_t value) { Le(&stream_, at, value, 4); }
  static void Le(std::string *bytes, std::size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
  }

  std::string stream_;
  std::map<std::string, std::string> streams_;
};

// A named-property map "__nameid_version1.0" of numeric names: property
// 0x8000 + i is names[i], a LID in the set whose GUID is
// {000620XX-0000-0000-C000-000000000046} (XX: 02 appointment, 03 task,
// 04 address, 08 common).
struct NumericName {
  uint8_t set;
  uint16_t lid;
};
inline void NamedMap(StorageNode &root, std::initializer_list<NumericName> names) {
  std::string guids;
  std::string entries;
  std::map<uint8_t, uint32_t> indexOf;
  uint32_t index = 0;
  for (const NumericName &name : names) {
    if (indexOf.count(name.set) == 0) {
      indexOf[name.set] = 3 + static_cast<uint32_t>(guids.size() / 16);
      const unsigned char guid[16] = {name.set, 0x20, 0x06, 0, 0, 0, 0, 0,
                                      0xC0,     0,    0,    0, 0, 0, 0, 0x46};
      guids.append(reinterpret_cast<const char *>(guid), 16);
    }
    const uint32_t words[2] = {name.lid, indexOf[name.set] << 1 | index << 16};
    for (uint32_t word : words) {
      for (int i = 0; i < 4; ++i) entries += static_cast<char>(word >> (8 * i) & 0xFF);
    }
    ++index;
  }
  StorageNode &map = root.Sub("__nameid_version1.0");
  map.streams["__substg1.0_00020102"] = guids;
  map.streams["__substg1.0_00030102"] = entries;
  map.streams["__substg1.0_00040102"] = "";
}

inline bool WriteNode(GsfOutfile *dir, const StorageNode &node) {
  bool ok = true;
  for (const auto &[name, bytes] : node.streams) {
    GsfOutput *child = gsf_outfile_new_child(dir, name.c_str(), FALSE);
    if (child == nullptr) return false;
    ok =
        gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8 *>(bytes.data())) && ok;
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
  }
  for (const auto &[name, sub] : node.storages) {
    GsfOutput *child = gsf_outfile_new_child(dir, name.c_str(), TRUE);
    if (child == nullptr) return false;
    ok = WriteNode(GSF_OUTFILE(child), *sub) && ok;
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
  }
  return ok;
}

// Writes `root` as the compound file `path`.
inline bool WriteTree(const std::string &path, const StorageNode &root) {
  GsfOutput *sink = gsf_output_stdio_new(path.c_str(), nullptr);
  if (sink == nullptr) return false;
  GsfOutfile *file = gsf_outfile_msole_new(sink);
  g_object_unref(sink);
  if (file == nullptr) return false;
  bool ok = WriteNode(file, root);
  ok = gsf_output_close(GSF_OUTPUT(file)) && ok;
  g_object_unref(file);
  return ok;
}

}  // namespace viewertest

#endif  // MSGVIEW_TESTS_MESSAGE_TREE_H
