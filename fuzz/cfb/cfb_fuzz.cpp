// cfb_fuzz: our compound-file reader on arbitrary bytes. Opens the input,
// looks up the names an Outlook message is read by, lists the root's
// children and the storages below them and reads every stream it can open
// in full, checking besides the sanitizers that the reader keeps its own
// promises: a found child has the name asked for
// (as compound-file names compare), reads return exactly what
// the size allows, a read at an offset gives the same bytes as a read from
// the start, and the streams it opens, each counted once, hold no more bytes
// than the input (no two share a sector, no entry lies in two storages).
#include <cfb/reader.h>
#include <msgunicode/names.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Reads the stream front to back in the filter's 2048-byte blocks, then
// checks a read at an offset against it. Returns the bytes read.
std::uint64_t ReadThrough(cfb::Stream &stream) {
  std::vector<std::uint8_t> all(static_cast<std::size_t>(stream.size()));
  std::uint8_t block[2048];
  std::size_t total = 0;
  for (;;) {
    std::size_t got = stream.Read(block, sizeof block);
    Check(got <= sizeof block && total + got <= all.size());
    if (got == 0) break;
    std::memcpy(all.data() + total, block, got);
    total += got;
    Check(got == sizeof block || total == all.size());
  }
  Check(total == all.size() && stream.Tell() == stream.size());
  if (!all.empty()) {
    std::size_t offset = all.size() / 3;
    std::size_t n = std::min<std::size_t>(sizeof block, all.size() - offset);
    Check(stream.ReadAt(offset, block, sizeof block) == n);
    Check(std::memcmp(block, all.data() + offset, n) == 0);
  }
  Check(stream.ReadAt(stream.size(), block, 1) == 0);
  return total;
}

const char *const kNames[] = {
    "__properties_version1.0", "__substg1.0_001A001E",         "__substg1.0_001A001F",
    "__substg1.0_0037001E",    "__substg1.0_0037001F",         "__substg1.0_1000001E",
    "__substg1.0_0E04001E",    "__substg1.0_0E03001E",         "__substg1.0_8005001E",
    "__nameid_version1.0",     "__recip_version1.0_#00000000",
};

const char *const kPaths[] = {
    "__recip_version1.0_#00000000/__substg1.0_3001001F",
    "__attach_version1.0_#00000000/__substg1.0_37010102",
    "__attach_version1.0_#00000000/__substg1.0_3701000D/__properties_version1.0",
    "__attach_version1.0_#00000001/__substg1.0_3701000D/__properties_version1.0",
};

// Storages below the root that the walk lists at most, and how deep.
constexpr std::size_t kStorages = 64;
constexpr std::uint32_t kDepth = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  auto reader = cfb::Reader::OpenMemory(data, size);
  if (!reader.ok()) {
    Check(reader.status() == cfb::Status::kNotCompoundFile ||
          reader.status() == cfb::Status::kDamaged);
    return 0;
  }
  // A size can claim more than a stream's chain holds only until it is
  // opened; bound the work per input all the same.
  std::uint64_t budget = std::uint64_t{64} << 20;
  // Each stream opened, once: their sizes add up to at most the input's.
  std::set<std::uint32_t> opened;
  std::uint64_t opened_bytes = 0;
  auto take = [&](std::uint32_t id, cfb::Result<cfb::Stream> &stream) {
    if (!stream.ok()) return;
    if (opened.insert(id).second) {
      opened_bytes += stream->size();
      Check(opened_bytes <= size);
    }
    if (stream->size() <= budget) budget -= ReadThrough(*stream);
  };
  for (const char *name : kNames) {
    auto child = reader->FindChild(name);
    if (!child.ok()) {
      Check(!child.error().Message().empty());
      continue;
    }
    Check(msgunicode::SameName(name, child->name));
    auto stream = reader->OpenStream(*child);
    take(child->id, stream);
  }
  // By name, as the host opens a child.
  auto properties = reader->OpenStream(kNames[0]);
  if (auto found = reader->FindChild(kNames[0]); found.ok()) take(found->id, properties);
  for (const char *path : kPaths) {
    auto found = reader->FindPath(path);
    auto stream = reader->OpenStreamAtPath(path);
    Check(found.ok() || !stream.ok());
    if (found.ok()) take(found->id, stream);
  }
  auto children = reader->ListChildren();
  if (!children.ok()) return 0;
  std::vector<cfb::Child> storages;
  for (const cfb::Child &child : *children) {
    auto stream = reader->OpenStream(child);
    Check(stream.ok() || stream.status() == cfb::Status::kDamaged ||
          stream.status() == cfb::Status::kNotAStream);
    take(child.id, stream);
    if (child.type == cfb::EntryType::kStorage) storages.push_back(child);
  }
  // The storages below, as a message's recipients, attachments and embedded
  // messages are read.
  for (std::size_t listed = 0; !storages.empty() && listed < kStorages; ++listed) {
    const cfb::Child storage = storages.back();
    storages.pop_back();
    auto inner = reader->ListChildren(storage);
    if (!inner.ok()) {
      Check(inner.status() == cfb::Status::kDamaged);
      continue;
    }
    for (const cfb::Child &child : *inner) {
      Check(child.depth == storage.depth + 1);
      if (child.type == cfb::EntryType::kStorage) {
        if (child.depth < kDepth) storages.push_back(child);
        continue;
      }
      auto stream = reader->OpenStream(child);
      Check(stream.ok() || stream.status() == cfb::Status::kDamaged);
      take(child.id, stream);
    }
  }
  return 0;
}
