// The host's output routines for tests: each records its call (routine number,
// its own arguments with the words of any record it points to, and the two
// user words) into the active OutputRecorder, and the break routine answers
// from a script.
#ifndef MSGFILTER_TESTS_SUPPORT_RECORDER_H
#define MSGFILTER_TESTS_SUPPORT_RECORDER_H

#include <gtest/gtest.h>
#include <msgfilter/output.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testhost {

// The user words the driver passes by default: distinctive, and in the
// 64-bit layout with high bits set, so that a truncated or swapped word shows.
inline constexpr VwWord kUser1 = static_cast<VwWord>(UINT64_C(0xA1B2C3D45EED0001));
inline constexpr VwWord kUser2 = static_cast<VwWord>(UINT64_C(0x0F1E2D3CC0DE0002));

// The ten routine numbers the filter calls.
inline constexpr std::array<int, 10> kFilterRoutines = {1, 2, 4, 5, 18, 49, 50, 90, 97, 99};

// A call's own arguments, held inline: at most nine words.
class CallArgs {
 public:
  static constexpr size_t kMax = 9;
  CallArgs() = default;
  CallArgs(std::initializer_list<uint32_t> words);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint32_t operator[](size_t i) const { return words_[i]; }
  const uint32_t *begin() const { return words_.data(); }
  const uint32_t *end() const { return words_.data() + size_; }
  bool operator==(const CallArgs &o) const;

 private:
  std::array<uint32_t, kMax> words_{};
  size_t size_ = 0;
};

// One output call. `args` are the routine's own arguments in order; a pointer
// to a record is replaced by the record's words (routine 4: its four words;
// routine 49: tag, index, then the seven words). Equality ignores `answer`.
struct Call {
  int routine = 0;
  CallArgs args;
  VwWord user1 = kUser1;
  VwWord user2 = kUser2;
  int32_t answer = 0;  // what routine 5 answered

  bool operator==(const Call &o) const {
    return routine == o.routine && args == o.args && user1 == o.user1 && user2 == o.user2;
  }
};

using Calls = std::vector<Call>;

std::ostream &operator<<(std::ostream &os, const Call &call);
void PrintTo(const Call &call, std::ostream *os);
// One call per line, numbered.
std::string FormatCalls(const Calls &calls);
// Success when equal; otherwise names the first difference and shows both
// sequences around it.
::testing::AssertionResult SameCalls(const Calls &actual, const Calls &expected);

Calls operator+(Calls a, const Calls &b);
Calls &operator+=(Calls &a, const Calls &b);
Calls &operator+=(Calls &a, const Call &b);

class OutputRecorder {
 public:
  OutputRecorder();
  ~OutputRecorder();
  OutputRecorder(const OutputRecorder &) = delete;
  OutputRecorder &operator=(const OutputRecorder &) = delete;

  // The routine registered for `number` (one of kFilterRoutines).
  static VwRoutine RoutineFor(int number);

  // Makes this recorder the one the routines record into; the driver does
  // this around every entry point. The previous one is restored by the guard.
  class Active {
   public:
    explicit Active(OutputRecorder &recorder);
    ~Active();
    Active(const Active &) = delete;
    Active &operator=(const Active &) = delete;

   private:
    OutputRecorder *previous_;
  };

  const Calls &calls() const { return calls_; }
  void Clear() { calls_.clear(); }

  // Answers of routine 5 for its kind-`kind` calls, by call index counted
  // from 0 since construction or ResetBreaks; after the script: 0 for kind 1,
  // 1 for kind 2 (and for any other kind).
  void ScriptBreaks(uint32_t kind, std::vector<int32_t> answers);
  // Answers every break instead of the scripts when set.
  void AnswerBreaksWith(std::function<int32_t(uint32_t kind, uint32_t index)> answer);
  void ResetBreaks();

  // After this many calls the recorder reports a runaway filter once and
  // answers every break with 1, so that a looping filter ends the test.
  void set_callLimit(size_t limit) { callLimit_ = limit; }
  bool runaway() const { return runaway_; }

 private:
  friend struct Routines;
  void Record(Call call);
  int32_t Answer(uint32_t kind);

  Calls calls_;
  std::array<std::vector<int32_t>, 3> scripts_;
  std::array<uint32_t, 3> breakCount_{};
  std::function<int32_t(uint32_t, uint32_t)> answerFn_;
  size_t callLimit_ = 20'000'000;
  bool runaway_ = false;
};

// Builders for expected sequences, with the default user words.
Call Char(uint32_t ch);
Calls Chars(std::string_view text);
Call Tab();
Call LineBreak();
Call PassBreak();
Call Label(uint32_t label);
Call Style(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
// The five calls that open a labelled field.
Calls FieldHeader(uint32_t label);
// The break and style call that open the body.
Calls BodyOpening();
// The list separator ", ".
Calls Separator();
// The 21 calls that VwStreamSection makes before it reads anything.
Calls SectionStartCalls();
// Removes every closing break (routine 5 with kind 2).
Calls WithoutPassBreaks(const Calls &calls);

}  // namespace testhost

#endif
