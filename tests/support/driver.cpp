/*
 * Runs a filter instance through its entry table and watches the storage it reads from. The
 * constructor prepares the instance, and Open, Section and Read then run in that order, each with
 * the recorder active and followed by a check for child streams left open. The storage pointer is
 * shared by these steps and can be switched between documents, while the instance and the recorder
 * stay the same.
 */
#include "driver.h"

#include <msgfilter/extended.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace testhost {

namespace {

constexpr char kPropertyStream[] = "__properties_version1.0";

}  // namespace

Driver::Driver(MemStorage &storage, DriverOptions options) : storage_(&storage) {
  rtns_ = FilterLibrary::Get().Rtns(options.version);
  proc_ = rtns_.allocProc();
  // ADD_FAILURE does not stop anything and a constructor cannot return early with an ASSERT, so
  // abort keeps the calls below from using a null instance.
  if (proc_ == nullptr) {
    ADD_FAILURE() << "allocProc gave no instance";
    std::abort();
  }
  VwWord local = 0;
  // The value needs 17 bits, so a store cut to 16 bits would come back as 0x0CA1 and be noticed.
  rtns_.localUp(static_cast<VwWord>(0x10CA1u), &local, proc_);
  if (local != 0x10CA1u) ADD_FAILURE() << "localUp did not store its value";
  for (int number : options.routines) {
    rtns_.setSoRtn(static_cast<int16_t>(number), OutputRecorder::RoutineFor(number), proc_);
  }
  rtns_.setUser(options.user1, options.user2, proc_);
  if (options.requestExtended) RequestExtended(options.extendedFlags);
}

DriverOptions DriverOptions::Extended(uint32_t flags) {
  DriverOptions options;
  options.routines.insert(options.routines.end(), kExtendedRoutines.begin(),
                          kExtendedRoutines.end());
  options.requestExtended = true;
  options.extendedFlags = flags;
  return options;
}

void Driver::RequestExtended(uint32_t flags) { VwRequestExtended(proc_, flags); }

Driver::~Driver() {
  // Checked before freeProc, so a child that only freeProc would close still counts as left open.
  if (checkAtEnd_) storage_->core().CheckOpenChildren("the document's last entry point");
  if (proc_ != nullptr) rtns_.freeProc(proc_);
}

void Driver::UseStorage(MemStorage &storage) { storage_ = &storage; }

// A breach fails the test through the storage's callback; the trace names the
// entry point.
void Driver::CheckHandles(const char *entry, bool propertyStreamMayBeOpen) {
  storage_->core().CheckOpenChildren(entry, propertyStreamMayBeOpen ? kPropertyStream : nullptr);
}

int16_t Driver::Open() {
  SCOPED_TRACE("during streamOpen");
  OutputRecorder::Active active(out_);
  const int16_t status =
      rtns_.streamOpen(storage_->file(), 0x0BAD0001u, 0x0BAD0002u, 0x0BAD0003u, proc_);
  // Only a successful open may leave the property stream open; after a failed one no child may
  // remain.
  CheckHandles("streamOpen", status == VW_STATUS_OK);
  return status;
}

int16_t Driver::Section() {
  SCOPED_TRACE("during streamSection");
  OutputRecorder::Active active(out_);
  // The first argument is not read; pass something that would crash if it were.
  const int16_t status = rtns_.streamSection(reinterpret_cast<HostFile>(uintptr_t{0x10}), proc_);
  CheckHandles("streamSection", false);
  return status;
}

int16_t Driver::Read() {
  SCOPED_TRACE("during streamRead");
  OutputRecorder::Active active(out_);
  const int16_t status = rtns_.streamRead(storage_->file(), proc_);
  CheckHandles("streamRead", false);
  return status;
}

ReadPosition Driver::GetData() {
  ReadPosition position;
  // Filled with a pattern first, so that bytes getData leaves unwritten do not pass for zeros.
  std::memset(&position, 0xEE, sizeof position);
  rtns_.getData(&position, proc_);
  return position;
}

void Driver::SetData(const ReadPosition &position) { rtns_.setData(&position, proc_); }

// The statuses of Section and Read are dropped; a test that needs them calls the steps itself.
int16_t Driver::Render() {
  const int16_t status = Open();
  if (status != VW_STATUS_OK) return status;
  Section();
  Read();
  return status;
}

}  // namespace testhost
