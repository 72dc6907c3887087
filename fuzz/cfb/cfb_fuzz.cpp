// cfb_fuzz: our compound-file reader on arbitrary bytes. Opens the input,
// looks up the names an Outlook message is read by, lists the root's
// children and reads every stream it can open in full, checking besides the
// sanitizers that the reader keeps its own promises: a found child has the
// name asked for (as compound-file names compare), reads return exactly
// what the size allows, and a read at an offset gives the same bytes as a
// read from the start.
#include <cfb/reader.h>
#include <msgunicode/names.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  auto reader = cfb::Reader::OpenMemory(data, size);
  if (!reader.ok()) {
    Check(reader.status() == cfb::Status::kNotCompoundFile ||
          reader.status() == cfb::Status::kDamaged);
    return 0;
  }
  // Crossing chains can make many children share one long stream; bound
  // the work per input.
  std::uint64_t budget = std::uint64_t{64} << 20;
  for (const char *name : kNames) {
    auto child = reader->FindChild(name);
    if (!child.ok()) {
      Check(!child.error().Message().empty());
      continue;
    }
    Check(msgunicode::SameName(name, child->name));
    auto stream = reader->OpenStream(*child);
    if (stream.ok() && stream->size() <= budget) budget -= ReadThrough(*stream);
  }
  // By name, as the host opens a child.
  auto properties = reader->OpenStream(kNames[0]);
  if (properties.ok() && properties->size() <= budget) budget -= ReadThrough(*properties);
  auto children = reader->ListChildren();
  if (!children.ok()) return 0;
  for (const cfb::Child &child : *children) {
    auto stream = reader->OpenStream(child);
    Check(stream.ok() || stream.status() == cfb::Status::kDamaged ||
          stream.status() == cfb::Status::kNotAStream);
    if (stream.ok() && stream->size() <= budget) budget -= ReadThrough(*stream);
  }
  return 0;
}
