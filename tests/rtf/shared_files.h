// The public RTF inputs (../shared/rtf) and sample messages (../shared/corpus)
// as the tests read them: absent folders give nothing, and the tests skip.
#ifndef MSGFILTER_TESTS_RTF_SHARED_FILES_H
#define MSGFILTER_TESTS_RTF_SHARED_FILES_H

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace rtf_test {

inline std::optional<std::string> ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::optional<std::string> SharedRtf(const std::string &name) {
  return ReadFile(std::filesystem::path(SHARED_RTF_DIR) / name);
}

}  // namespace rtf_test

#endif
