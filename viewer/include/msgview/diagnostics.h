// msgview: what a render tells beside its output.
//
// One value per top document, shared by the renders of the messages embedded
// in it: the first damage met (a storage or stream that is there but cannot
// be read, naming where; the render fails with it), and, in the order they
// came, the notices (what the render left out: for everyone) and the storage
// library's warnings (libgsf's, about a damaged file: for a verbose mode).
#ifndef MSGVIEW_DIAGNOSTICS_H
#define MSGVIEW_DIAGNOSTICS_H

#include <string>
#include <utility>
#include <vector>

namespace msgview {

struct Diagnostics {
  enum class Kind { kNotice, kStorageWarning };
  struct Line {
    Kind kind = Kind::kNotice;
    std::string text;
    bool operator==(const Line &) const = default;
  };

  // "cannot read stream X", "... (in the embedded message P)", or "".
  std::string damage;
  std::vector<Line> lines;

  bool damaged() const { return !damage.empty(); }
  // Keeps `what` unless a damage came first.
  void Damage(std::string what) {
    if (damage.empty()) damage = std::move(what);
  }
  // "skipped attachment 3: its storage is missing or damaged", "left out
  // ...": without a prefix, the program says how it shows them.
  void Notice(std::string text) { lines.push_back({Kind::kNotice, std::move(text)}); }
  // One line of the storage library ("domain: text").
  void StorageWarning(std::string text) {
    lines.push_back({Kind::kStorageWarning, std::move(text)});
  }
  // The texts of one kind, in order.
  std::vector<std::string> Texts(Kind kind) const {
    std::vector<std::string> texts;
    for (const Line &line : lines) {
      if (line.kind == kind) texts.push_back(line.text);
    }
    return texts;
  }
  std::vector<std::string> Notices() const { return Texts(Kind::kNotice); }
  std::vector<std::string> StorageWarnings() const { return Texts(Kind::kStorageWarning); }
};

}  // namespace msgview

#endif  // MSGVIEW_DIAGNOSTICS_H
