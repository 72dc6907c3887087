// msgview: what a render tells beside its output.
//
// One value per top document, shared by the renders of the messages embedded
// in it: the first damage met (a storage or stream that is there but cannot
// be read, naming where; the render fails with it), and, in the order they
// came, the notices (what the render left out: for everyone) and the storage
// library's warnings (libgsf's, about a damaged file: for a verbose mode).
#ifndef MSGVIEW_DIAGNOSTICS_H
#define MSGVIEW_DIAGNOSTICS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace msgview {

struct Diagnostics {
  // The notices one document keeps at most: a damaged directory can make
  // every embedded render leave out every sibling, each with a notice. Past
  // them one more line counts those left out ("45 more notices left out").
  static constexpr std::size_t kMaxNotices = 1000;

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
  void Notice(std::string text) {
    if (notices_ < kMaxNotices) {
      ++notices_;
      lines.push_back({Kind::kNotice, std::move(text)});
      return;
    }
    LeaveOut(1);
  }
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
  // Takes the lines of `other` after these, each kept as Notice and
  // StorageWarning keep it.
  void Append(Diagnostics other) {
    Damage(std::move(other.damage));
    for (std::size_t i = 0; i < other.lines.size(); ++i) {
      Line &line = other.lines[i];
      if (i == other.countLine_) {
        LeaveOut(other.leftOut_);
      } else if (line.kind == Kind::kNotice) {
        Notice(std::move(line.text));
      } else {
        StorageWarning(std::move(line.text));
      }
    }
  }

 private:
  // Counts `n` more notices left out, in the one line that says how many.
  void LeaveOut(std::size_t n) {
    leftOut_ += n;
    std::string count = std::to_string(leftOut_) +
                        (leftOut_ == 1 ? " more notice left out" : " more notices left out");
    if (countLine_ < lines.size()) {
      lines[countLine_].text = std::move(count);
    } else {
      countLine_ = lines.size();
      lines.push_back({Kind::kNotice, std::move(count)});
    }
  }

  std::size_t notices_ = 0;
  std::size_t leftOut_ = 0;
  std::size_t countLine_ = static_cast<std::size_t>(-1);
};

}  // namespace msgview

#endif  // MSGVIEW_DIAGNOSTICS_H
