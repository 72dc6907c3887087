#include "big_message.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cfb_writer.h"

namespace limits {

namespace {

bool WriteAt(int fd, const std::string &bytes, uint64_t offset, std::string *error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      *error = std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The head and the lines from `offset` on, in chunks; they must end before
// `limit`.
bool WriteText(int fd, std::string chunk, uint64_t lines, uint64_t offset, uint64_t limit,
               std::string *error) {
  constexpr size_t kChunk = size_t{1} << 20;
  for (uint64_t i = 0;; ++i) {
    if (i < lines) chunk += BodyLine(i) + "\r\n";
    if (chunk.size() >= kChunk || i >= lines) {
      if (offset + chunk.size() > limit) {
        *error = "text longer than the body";
        return false;
      }
      if (!WriteAt(fd, chunk, offset, error)) return false;
      offset += chunk.size();
      chunk.clear();
      if (i >= lines) return true;
    }
  }
}

std::vector<std::uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

}  // namespace

std::string BodyLine(uint64_t index) {
  return "Line " + std::to_string(index) + " of the long body";
}

bool WriteBigMessage(const std::string &path, const BigMessage &m, std::string *error) {
  // Everything but the body from the tests' compound-file writer (the small
  // streams in the mini stream); the body's sectors come last, and only its
  // head, its text and its last sector are written.
  constexpr uint32_t kSectorSize = 4096;
  const cfbtest::Built layout = cfbtest::Write(
      {
          {"__substg1.0_001A001E", Bytes(std::string("IPM.Note") + '\0'), false, 0},
          {"__properties_version1.0", std::vector<std::uint8_t>(32, 0), false, 0},
          {"__substg1.0_0037001E", Bytes(m.subject + '\0'), false, 0},
          {"__substg1.0_1000001E", {}, false, m.bodySize},
      },
      4);
  const uint64_t body = layout.SectorOffset(layout.starts.back());
  const uint64_t end = body + m.bodySize;
  std::string tail = m.tail;
  tail.resize(kSectorSize, '\0');

  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  const bool ok = WriteAt(fd, std::string(layout.bytes.begin(), layout.bytes.end()), 0, error) &&
                  WriteText(fd, m.head, m.textLines, body, end - kSectorSize, error) &&
                  WriteAt(fd, tail, end - kSectorSize, error);
  if (close(fd) != 0 && ok) {
    *error = std::strerror(errno);
    return false;
  }
  return ok;
}

}  // namespace limits
