#include "big_message.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace limits {

namespace {

constexpr uint32_t kSectorSize = 4096;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kEntriesPerFatSector = kSectorSize / 4;
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kEnd = 0xFFFFFFFEu;
constexpr uint32_t kFree = 0xFFFFFFFFu;
constexpr uint32_t kFatSector = 0xFFFFFFFDu;
constexpr uint32_t kDifatSector = 0xFFFFFFFCu;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Fixed sectors, in file order after the header.
constexpr uint32_t kDirectorySector = 0;
constexpr uint32_t kMiniFatSector = 1;
constexpr uint32_t kMiniStreamSector = 2;
constexpr uint32_t kFirstFatSector = 3;

void Put16(std::string &b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
void Put64(std::string &b, size_t at, uint64_t v) {
  Put32(b, at, static_cast<uint32_t>(v));
  Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

struct Entry {
  std::string name;
  uint8_t type;  // 2 stream, 5 root
  uint32_t left = kNone, right = kNone, child = kNone;
  uint32_t start = kEnd;
  uint64_t size = 0;
};

void PutEntry(std::string &sector, size_t index, const Entry &e) {
  const size_t at = index * 128;
  for (size_t i = 0; i < e.name.size(); ++i) sector[at + 2 * i] = e.name[i];
  Put16(sector, at + 0x40, static_cast<uint16_t>(2 * (e.name.size() + 1)));
  sector[at + 0x42] = static_cast<char>(e.type);
  sector[at + 0x43] = 1;  // black
  Put32(sector, at + 0x44, e.left);
  Put32(sector, at + 0x48, e.right);
  Put32(sector, at + 0x4C, e.child);
  Put32(sector, at + 0x74, e.start);
  Put64(sector, at + 0x78, e.size);
}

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

}  // namespace

std::string BodyLine(uint64_t index) {
  return "Line " + std::to_string(index) + " of the long body";
}

bool WriteBigMessage(const std::string &path, const BigMessage &m, std::string *error) {
  // The small streams, each in whole mini sectors of the mini stream.
  const std::string klass = std::string("IPM.Note") + '\0';
  const std::string properties(32, '\0');
  const std::string subject = m.subject + '\0';
  const std::string smalls[] = {klass, properties, subject};
  std::string miniStream;
  std::vector<uint32_t> miniStarts;
  std::string miniFat(kSectorSize, '\xFF');
  uint32_t mini = 0;
  for (const std::string &s : smalls) {
    miniStarts.push_back(mini);
    const uint32_t count =
        static_cast<uint32_t>((s.size() + kMiniSectorSize - 1) / kMiniSectorSize);
    for (uint32_t i = 0; i < count; ++i, ++mini) {
      Put32(miniFat, 4 * mini, i + 1 == count ? kEnd : mini + 1);
    }
    std::string padded = s;
    padded.resize(count * kMiniSectorSize, '\0');
    miniStream += padded;
  }

  // Sectors: directory, mini FAT, mini stream, the FAT, one DIFAT sector,
  // then the body. The FAT covers every sector, itself included.
  const uint64_t bodySectors = m.bodySize / kSectorSize;
  uint32_t fatSectors = 1;
  while (uint64_t{fatSectors} * kEntriesPerFatSector <
         kFirstFatSector + fatSectors + 1 + bodySectors) {
    ++fatSectors;
  }
  if (fatSectors > kHeaderDifatEntries + kEntriesPerFatSector - 1) {
    *error = "body too large for one DIFAT sector";
    return false;
  }
  const uint32_t difatSector = kFirstFatSector + fatSectors;
  const uint32_t firstBody = difatSector + 1;
  const uint64_t totalSectors = firstBody + bodySectors;

  std::string fat(size_t{fatSectors} * kSectorSize, '\xFF');
  Put32(fat, 4 * kDirectorySector, kEnd);
  Put32(fat, 4 * kMiniFatSector, kEnd);
  Put32(fat, 4 * kMiniStreamSector, kEnd);
  for (uint32_t i = 0; i < fatSectors; ++i) Put32(fat, 4 * (kFirstFatSector + i), kFatSector);
  Put32(fat, 4 * difatSector, kDifatSector);
  for (uint64_t i = 0; i < bodySectors; ++i) {
    const uint64_t s = firstBody + i;
    Put32(fat, 4 * s, i + 1 == bodySectors ? kEnd : static_cast<uint32_t>(s + 1));
  }

  std::string header(kSectorSize, '\0');
  const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), signature, sizeof signature);
  Put16(header, 0x18, 0x003E);
  Put16(header, 0x1A, 4);
  Put16(header, 0x1C, 0xFFFE);
  Put16(header, 0x1E, 12);
  Put16(header, 0x20, 6);
  Put32(header, 0x28, 1);  // directory sectors
  Put32(header, 0x2C, fatSectors);
  Put32(header, 0x30, kDirectorySector);
  Put32(header, 0x38, 4096);  // mini stream cutoff
  Put32(header, 0x3C, kMiniFatSector);
  Put32(header, 0x40, 1);
  Put32(header, 0x44, fatSectors > kHeaderDifatEntries ? difatSector : kEnd);
  Put32(header, 0x48, fatSectors > kHeaderDifatEntries ? 1 : 0);
  for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) {
    Put32(header, 0x4C + 4 * i, i < fatSectors ? kFirstFatSector + i : kFree);
  }
  std::string difat(kSectorSize, '\xFF');
  for (uint32_t i = kHeaderDifatEntries; i < fatSectors; ++i) {
    Put32(difat, 4 * (i - kHeaderDifatEntries), kFirstFatSector + i);
  }
  Put32(difat, kSectorSize - 4, kEnd);

  // The directory: a small tree ordered as compound files order names
  // (shorter first, then by upper-cased characters).
  //   1 __substg1.0_0037001E  left 2, right 3
  //   2 __substg1.0_001A001E
  //   3 __substg1.0_1000001E  right 4
  //   4 __properties_version1.0
  std::string directory(kSectorSize, '\0');
  Entry root{"Root Entry", 5};
  root.child = 1;
  root.start = kMiniStreamSector;
  root.size = miniStream.size();
  Entry subjectEntry{"__substg1.0_0037001E", 2, 2, 3};
  subjectEntry.start = miniStarts[2];
  subjectEntry.size = subject.size();
  Entry classEntry{"__substg1.0_001A001E", 2};
  classEntry.start = miniStarts[0];
  classEntry.size = klass.size();
  Entry bodyEntry{"__substg1.0_1000001E", 2, kNone, 4};
  bodyEntry.start = firstBody;
  bodyEntry.size = m.bodySize;
  Entry propertyEntry{"__properties_version1.0", 2};
  propertyEntry.start = miniStarts[1];
  propertyEntry.size = properties.size();
  PutEntry(directory, 0, root);
  PutEntry(directory, 1, subjectEntry);
  PutEntry(directory, 2, classEntry);
  PutEntry(directory, 3, bodyEntry);
  PutEntry(directory, 4, propertyEntry);

  miniStream.resize(kSectorSize, '\0');
  std::string bodyHead = m.head;
  std::string bodyTail = m.tail;
  bodyTail.resize(kSectorSize, '\0');

  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  auto offset = [](uint64_t sector) { return (sector + 1) * kSectorSize; };
  const bool ok =
      WriteAt(fd, header, 0, error) && WriteAt(fd, directory, offset(kDirectorySector), error) &&
      WriteAt(fd, miniFat, offset(kMiniFatSector), error) &&
      WriteAt(fd, miniStream, offset(kMiniStreamSector), error) &&
      WriteAt(fd, fat, offset(kFirstFatSector), error) &&
      WriteAt(fd, difat, offset(difatSector), error) &&
      WriteText(fd, bodyHead, m.textLines, offset(firstBody), offset(totalSectors - 1), error) &&
      WriteAt(fd, bodyTail, offset(totalSectors - 1), error);
  if (close(fd) != 0 && ok) {
    *error = std::strerror(errno);
    return false;
  }
  return ok;
}

}  // namespace limits
