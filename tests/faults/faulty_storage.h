// A storage whose k-th open fails, or whose k-th read fails, ends its stream
// early or delivers half of what it asked for: the faults of the tests over
// msgview's own storage API (the saver of --attachments, the eml format).
// Every storage opened below it is faulty too, and a path is walked through
// them (the base class's OpenStreamAtPath), so that each step can be struck.
// StrikeInTurn walks a table over every strike and every call of a clean run.
#ifndef MSGFILTER_TESTS_FAULTS_FAULTY_STORAGE_H
#define MSGFILTER_TESTS_FAULTS_FAULTY_STORAGE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "msgview/error.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"

#ifndef MSGFILTER_LIBRARY
#error "MSGFILTER_LIBRARY must name the built filter"
#endif

namespace faults {

using msgview::Error;
using msgview::Storage;
using msgview::Stream;

enum class Strike { kFailOpen, kFailRead, kEndEarly, kShortHalf };

inline const char *StrikeName(Strike strike) {
  switch (strike) {
    case Strike::kFailOpen:
      return "fail_open";
    case Strike::kFailRead:
      return "fail_read";
    case Strike::kEndEarly:
      return "end_early";
    case Strike::kShortHalf:
      return "short_half";
  }
  return "?";
}

// What the calls over the storage met: opens (of streams and storages, at
// any depth) and reads, counted from 1.
struct Counter {
  Strike strike = Strike::kFailOpen;
  int k = 0;  // 0: nothing strikes
  int opens = 0;
  int reads = 0;
  bool struck = false;

  bool atEnd = false;  // the struck read was at its stream's end

  bool StrikesOpen() {
    if (++opens != k || strike != Strike::kFailOpen) return false;
    struck = true;
    return true;
  }
};

class FaultyStream final : public Stream {
 public:
  FaultyStream(std::unique_ptr<Stream> inner, Counter &counter)
      : inner_(std::move(inner)), counter_(counter) {}
  bool Read(void *buffer, size_t size, size_t *count) override {
    if (++counter_.reads != counter_.k || counter_.strike == Strike::kFailOpen) {
      return inner_->Read(buffer, size, count);
    }
    counter_.struck = true;
    counter_.atEnd = inner_->Tell() >= inner_->Size();
    switch (counter_.strike) {
      case Strike::kFailRead:
        *count = 0;
        return false;
      case Strike::kEndEarly:
        *count = 0;
        return true;
      default:
        return inner_->Read(buffer, size > 1 ? size / 2 : size, count);
    }
  }
  bool Seek(uint64_t offset) override { return inner_->Seek(offset); }
  uint64_t Tell() const override { return inner_->Tell(); }
  uint64_t Size() const override { return inner_->Size(); }

 private:
  std::unique_ptr<Stream> inner_;
  Counter &counter_;
};

class FaultyStorage final : public Storage {
 public:
  FaultyStorage(std::unique_ptr<Storage> inner, Counter &counter)
      : inner_(std::move(inner)), counter_(counter) {}
  std::unique_ptr<Stream> OpenStream(std::string_view name, Error *error) override {
    if (counter_.StrikesOpen()) return Refuse(error);
    std::unique_ptr<Stream> stream = inner_->OpenStream(name, error);
    if (stream == nullptr) return nullptr;
    return std::make_unique<FaultyStream>(std::move(stream), counter_);
  }
  std::unique_ptr<Storage> OpenStorage(std::string_view name, Error *error) override {
    if (counter_.StrikesOpen()) return Refuse(error);
    std::unique_ptr<Storage> storage = inner_->OpenStorage(name, error);
    if (storage == nullptr) return nullptr;
    return std::make_unique<FaultyStorage>(std::move(storage), counter_);
  }
  bool ListChildren(std::vector<msgview::StorageEntry> *children, Error *error) override {
    return inner_->ListChildren(children, error);
  }

 private:
  static std::nullptr_t Refuse(Error *error) {
    if (error != nullptr) *error = {msgview::ErrorKind::kDamaged, "injected"};
    return nullptr;
  }

  std::unique_ptr<Storage> inner_;
  Counter &counter_;
};

// The built filter, for a test suite's SetUpTestSuite; nullptr and a test
// failure when it does not load.
inline msgview::Filter *LoadFilter() {
  Error error;
  std::unique_ptr<msgview::Filter> filter = msgview::Filter::Load(MSGFILTER_LIBRARY, &error);
  EXPECT_NE(filter, nullptr) << error;
  return filter.release();
}

// Calls `run` with a counter that strikes at call k, for each strike and
// every k from 1 to the opens (kFailOpen) or reads (the others) that the
// `clean` run counted, under a trace that names them.
inline void StrikeInTurn(const Counter &clean, const std::function<void(Counter &)> &run) {
  for (Strike strike :
       {Strike::kFailOpen, Strike::kFailRead, Strike::kEndEarly, Strike::kShortHalf}) {
    const int calls = strike == Strike::kFailOpen ? clean.opens : clean.reads;
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(StrikeName(strike)) + " at call " + std::to_string(k));
      Counter counter{strike, k};
      run(counter);
    }
  }
}

}  // namespace faults

#endif  // MSGFILTER_TESTS_FAULTS_FAULTY_STORAGE_H
