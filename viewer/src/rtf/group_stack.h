// The state of each open RTF group, saved at "{" and restored at "}", in a
// stack of bounded depth: a group opened beyond the bound is not pushed, and
// everything inside it, down to its own "}", is left out (counted, in O(1)
// memory). Nesting is never followed by recursion.
#ifndef MSGVIEW_RTF_GROUP_STACK_H
#define MSGVIEW_RTF_GROUP_STACK_H

#include <cstddef>
#include <vector>

namespace msgview::rtf {

inline constexpr std::size_t kDefaultMaxDepth = 1024;

template <class State>
class GroupStack {
 public:
  GroupStack(const State &root, std::size_t max_depth) : max_depth_(max_depth ? max_depth : 1) {
    stack_.reserve(max_depth_ < 64 ? max_depth_ + 1 : 65);
    stack_.push_back(root);
  }

  // The innermost group's state (the root's before the first "{").
  State &top() { return stack_.back(); }
  const State &top() const { return stack_.back(); }

  // "{": false when the group is beyond the bound and left out.
  bool Open() {
    if (hidden_ > 0 || depth() >= max_depth_) {
      ++hidden_;
      overflowed_ = true;
      return false;
    }
    stack_.push_back(stack_.back());
    return true;
  }
  // "}": false when there is no open group to close.
  bool Close() {
    if (hidden_ > 0) {
      --hidden_;
      return true;
    }
    if (stack_.size() <= 1) return false;
    stack_.pop_back();
    return true;
  }

  // Groups open and kept (the document's outermost group is depth 1).
  std::size_t depth() const { return stack_.size() - 1; }
  // Inside a group left out.
  bool hidden() const { return hidden_ > 0; }
  bool overflowed() const { return overflowed_; }

 private:
  std::size_t max_depth_;
  std::vector<State> stack_;
  std::size_t hidden_ = 0;
  bool overflowed_ = false;
};

}  // namespace msgview::rtf

#endif
