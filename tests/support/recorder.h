// The host's output routines for tests: each records its call (routine number,
// its own arguments with the words of any record it points to, and the two
// user words) into the active OutputRecorder, and the break routine answers
// from a script.
#ifndef MSGFILTER_TESTS_SUPPORT_RECORDER_H
#define MSGFILTER_TESTS_SUPPORT_RECORDER_H

#include <gtest/gtest.h>
#include <msgfilter/extended.h>
#include <msgfilter/output.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testhost {

// The user words the driver passes by default: distinctive, and in the
// 64-bit layout with high bits set, so that a truncated or swapped word shows.
inline constexpr VwWord kUser1 = static_cast<VwWord>(UINT64_C(0xA1B2C3D45EED0001));
inline constexpr VwWord kUser2 = static_cast<VwWord>(UINT64_C(0x0F1E2D3CC0DE0002));

// The ten routine numbers the filter calls.
inline constexpr std::array<int, 10> kFilterRoutines = {1, 2, 4, 5, 18, 49, 50, 90, 97, 99};
// The routines of the extended rendering, registered only when a test asks
// for them (DriverOptions::Extended); the property dump's among them.
inline constexpr std::array<int, 6> kExtendedRoutines = {
    VW_SO_SPAN_BEGIN, VW_SO_SPAN_END, VW_SO_ATTACHMENT, VW_SO_NOTICE, VW_SO_PART, VW_SO_PROPERTY};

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
// routine 49: tag, index, then the seven words; routines 102 and 104: the
// record's six words, its paths in `path` and `path2`; routine 105: where,
// index, tag, flags, stored flags, the two value words, dataSize and
// valueIndex << 16 | valueCount, the value's path in `path` and the name as
// "<set GUID> lid N" or "<set GUID> name OFFSET+SIZE PATH" in `path2`). Equality ignores
// `answer`.
struct Call {
  Call() = default;
  Call(int routine_, CallArgs args_ = {}, VwWord user1_ = kUser1, VwWord user2_ = kUser2,
       int32_t answer_ = 0, std::string path_ = {}, std::string path2_ = {})
      : routine(routine_),
        args(args_),
        user1(user1_),
        user2(user2_),
        answer(answer_),
        path(std::move(path_)),
        path2(std::move(path2_)) {}

  int routine = 0;
  CallArgs args;
  VwWord user1 = kUser1;
  VwWord user2 = kUser2;
  int32_t answer = 0;  // what routine 5 answered
  std::string path;    // 102: the storage; 104: the stream
  std::string path2;   // 102: the data

  bool operator==(const Call &o) const {
    return routine == o.routine && args == o.args && user1 == o.user1 && user2 == o.user2 &&
           path == o.path && path2 == o.path2;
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

  // The routine registered for `number` (one of kFilterRoutines or
  // kExtendedRoutines).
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

// Builders for the extended rendering's calls.
// One VW_SO_CHAR per UTF-16 code unit of `text`.
Calls Units(std::u16string_view text);
// A labelled field whose value is `text` (as UTF-16 units), closed by its
// line break.
Calls XField(uint32_t label, std::u16string_view text);
Call SpanBegin(uint32_t kind, uint32_t value = 0);
Call SpanEnd(uint32_t kind);
// `inner` between a span's two calls.
Calls Span(uint32_t kind, uint32_t value, const Calls &inner);
// A party as the filter shows it: "Name <address>", name or address alone.
Calls Party(uint32_t role, std::u16string_view name, std::u16string_view address,
            uint32_t addressKind = VW_ADDRESS_STORED);
Call Notice(uint32_t kind, uint32_t index);
// VW_SO_ATTACHMENT with a record's words and paths.
Call Attachment(uint32_t index, uint32_t method, uint32_t flags, uint32_t dataSize,
                std::string storage, std::string data);
// VW_SO_PART with a record's words and path.
Call Part(uint32_t kind, uint32_t flags, uint32_t codePage, uint32_t dataSize, std::string path);
// VW_SO_PROPERTY with a record's words (as the recorder keeps them), path
// and name.
Call Property(std::initializer_list<uint32_t> words, std::string path = {}, std::string name = {});

}  // namespace testhost

#endif
