// badfiles_write --shared K DIR [SIZE]: writes instead the two shapes of
// sharing in DIR, K attachments each, for measuring what they cost and as
// the host fuzzer's seeds: shared-storage-K.msg (the embedded messages'
// storages hold the root's children) and shared-stream-K.msg (the data
// streams hold the sectors of one stream of SIZE bytes, 1,000,000 unless
// given).
//
// badfiles_write DIR: writes the bad-file matrix into DIR as plain files,
// for tests that feed it to something other than msgview (the browser
// page): the good messages below DIR/good/, the damaged ones below
// DIR/bad/ (bad/directory-tree-loop.msg among them).
//
// Only the entries that are files of bytes are written. A missing path, a
// folder and an unreadable file are left out: a page is only ever handed
// the bytes of a file someone picked. A name that is not UTF-8 has each
// stray byte read as Latin-1 (so \xE9 becomes U+00E9), since a browser's
// file list carries Unicode names; the other odd names (quotes, spaces, a
// line break, escape bytes) are kept as they are.
#include <msgunicode/utf8.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "e2e.h"
#include "matrix.h"

namespace {

std::string AsUtf8(const std::string &name) {
  std::string out;
  for (size_t at = 0; at < name.size();) {
    msgunicode::AppendUtf8(&out, msgunicode::NextCodePointOrLatin1(name, &at));
  }
  return out;
}

// Copies `relative` from the scratch folder to `dir` under its UTF-8 name;
// false when it is not a regular file there (or the copy fails).
bool Copy(const e2e::ScratchDir &ws, const std::string &dir, const std::string &relative,
          std::string *written) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path from = ws / relative;
  if (!fs::is_regular_file(fs::symlink_status(from, error))) return false;
  *written = AsUtf8(relative);
  const fs::path to = fs::path(dir) / *written;
  fs::create_directories(to.parent_path(), error);
  if (error) return false;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

}  // namespace

int main(int argc, char **argv) {
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--shared") {
    const int count = std::stoi(argv[2]);
    const std::string dir = argv[3];
    const size_t size = argc == 5 ? std::stoul(argv[4]) : 1000000;
    const std::string k = std::to_string(count);
    e2e::WriteFile(dir + "/shared-storage-" + k + ".msg", badfiles::SharedStorageNote(count));
    e2e::WriteFile(dir + "/shared-stream-" + k + ".msg", badfiles::SharedStreamNote(count, size));
    return 0;
  }
  if (argc != 2) {
    std::cerr << "usage: badfiles_write DIR | badfiles_write --shared K DIR [SIZE]\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<badfiles::GoodFile> goods;
  std::vector<badfiles::BadFile> bads;
  e2e::ScratchDir ws("badfiles-write");
  badfiles::WriteMatrix(ws, &goods, &bads);
  bads.push_back({badfiles::WriteTreeLoop(ws), ""});

  int failed = 0;
  std::string written;
  for (const auto &good : goods) {
    if (!Copy(ws, dir, good.path, &written)) {
      std::cerr << "badfiles_write: " << good.path << " was not written\n";
      ++failed;
    }
  }
  for (const auto &bad : bads) {
    // Not a file of bytes: left out.
    Copy(ws, dir, bad.path, &written);
  }
  return failed == 0 ? 0 : 1;
}
