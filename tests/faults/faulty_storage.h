// A storage whose k-th open fails, or whose k-th read fails, ends its stream
// early or delivers half of what it asked for: the faults of the tests over
// msgview's own storage API (the saver of --attachments, the eml format).
// Every storage opened below it is faulty too, and a path is walked through
// them (the base class's OpenStreamAtPath), so that each step can be struck.
#ifndef MSGFILTER_TESTS_FAULTS_FAULTY_STORAGE_H
#define MSGFILTER_TESTS_FAULTS_FAULTY_STORAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "msgview/error.h"
#include "msgview/storage.h"

namespace faults {

using msgview::Error;
using msgview::Storage;
using msgview::Stream;

enum class Strike { kFailOpen, kFailRead, kEndEarly, kShortHalf };

const char *StrikeName(Strike strike) {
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

}  // namespace faults

#endif  // MSGFILTER_TESTS_FAULTS_FAULTY_STORAGE_H
