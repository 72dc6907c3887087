// libgsf as the oracle for the compound-file reader: what libgsf reads from
// a file, and files written by libgsf's own compound-file writer.
#ifndef MSGFILTER_TESTS_CFB_GSF_ORACLE_H
#define MSGFILTER_TESTS_CFB_GSF_ORACLE_H

#include <cstdint>
#include <string>
#include <vector>

namespace gsforacle {

struct Child {
  std::string name;  // UTF-8, as libgsf gives it
  bool storage = false;
  bool read = false;  // the stream was read in full
  // libgsf logged a warning while it opened or read the child (e.g. that
  // the stream's chain ends on something other than the end marker).
  bool warned = false;
  std::vector<std::uint8_t> bytes;
};

struct Contents {
  bool opened = false;
  std::vector<Child> children;  // top-level only
};

// What libgsf finds at the top level of a compound file.
Contents ReadMemory(const std::uint8_t *data, std::size_t size);
Contents ReadFile(const std::string &path);

struct Spec {
  std::string name;  // UTF-8
  std::vector<std::uint8_t> data;
  bool storage = false;
  std::vector<Spec> children;  // of a storage
};

// A compound file written by GsfOutfileMSOle with the given sector size
// (512 or 4096).
std::vector<std::uint8_t> Write(const std::vector<Spec> &children, unsigned sector_size = 512);

// Routes GLib's log to a counter instead of standard error: libgsf warns
// loudly about damaged files.
void QuietLog();
int LoggedMessages();

}  // namespace gsforacle

#endif  // MSGFILTER_TESTS_CFB_GSF_ORACLE_H
