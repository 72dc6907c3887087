// The DLL as a Windows host meets it: the exact layout of the build, instance
// blocks from fixed global memory, a library that loads from any folder and
// answers every load-time notification, and entry points that leave their
// arguments to the caller.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"

namespace {

const FilterRtns &Rtns() {
  static const FilterRtns table = testhost::FilterLibrary::Get().Rtns(VW_RTNS_VERSION_22);
  return table;
}

uint16_t Answer16(VwGetInfoFn get_info, uint16_t request) {
  uint16_t value = 0;
  EXPECT_EQ(get_info(&value, request), 1);
  return value;
}

// The module that the test host loaded, and its file.
HMODULE LoadedModule() {
  HMODULE module = nullptr;
  const auto address = reinterpret_cast<LPCSTR>(testhost::FilterLibrary::Get().Symbol("VwGetRtns"));
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      address, &module);
  return module;
}

std::string ModuleFile(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length);
}

DWORD WINAPI DoNothing(LPVOID /*parameter*/) { return 0; }

// A folder of its own under the temporary folder, removed with everything in
// it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    char base[MAX_PATH] = {};
    GetTempPathA(sizeof base, base);
    path_ = std::string(base) + "msgfilter-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TempFolder() {
    for (const auto &file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(path_.c_str());
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  std::string Place(const std::string &name) {
    files_.push_back(path_ + "\\" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

#if defined(__i386__)

// Pushes `count` argument words, calls `routine`, stores what it answered in
// `*result` and answers how many bytes of the arguments the routine took off
// the stack itself: 0 for the C convention. Whatever the routine's convention,
// the probe's own stack stays sound.
extern "C" uint32_t CalleePoppedBytes(const void *routine, uint32_t count, const uint32_t *args,
                                      uint32_t *result);
asm(R"(
  .text
  .globl _CalleePoppedBytes
  .def _CalleePoppedBytes; .scl 2; .type 32; .endef
_CalleePoppedBytes:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 12(%ebp), %ebx
  movl 16(%ebp), %esi
  movl %esp, %edi
  movl %ebx, %ecx
1:
  testl %ecx, %ecx
  jz 2f
  decl %ecx
  pushl (%esi,%ecx,4)
  jmp 1b
2:
  call *8(%ebp)
  movl 20(%ebp), %ecx
  movl %eax, (%ecx)
  movl %esp, %eax
  subl %edi, %eax
  leal (%eax,%ebx,4), %eax
  movl %edi, %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

uint32_t Word(const void *address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

template <typename Fn>
uint32_t Popped(Fn routine, std::initializer_list<uint32_t> args, uint32_t *result = nullptr) {
  uint32_t ignored = 0;
  return CalleePoppedBytes(reinterpret_cast<const void *>(routine),
                           static_cast<uint32_t>(args.size()), args.begin(),
                           result != nullptr ? result : &ignored);
}

// Every call into the library goes through the probe, so a library of another
// convention shows here as the bytes it removed, not as a crash.
TEST(WindowsCallingConvention, EntryPointsLeaveTheirArgumentsToTheCaller) {
  // The probe itself: a system routine of the standard convention takes its
  // one argument off the stack.
  EXPECT_EQ(Popped(&Sleep, {0}), 4u);

  FilterRtns rtns{};
  uint32_t answer = 0;
  EXPECT_EQ(Popped(testhost::FilterLibrary::Get().Symbol("VwGetRtns"), {Word(&rtns), 22}, &answer),
            0u);
  ASSERT_EQ(answer, Word(&rtns));

  // NoOpRoutine stands in for routines of every length.
  for (uint32_t count = 0; count <= 6; ++count) {
    std::array<uint32_t, 6> args{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(
        CalleePoppedBytes(reinterpret_cast<const void *>(rtns.noOp14), count, args.data(), &answer),
        0u)
        << count << " arguments";
  }
  EXPECT_EQ(Popped(rtns.streamSeek, {7, 8, 9}), 0u);
  EXPECT_EQ(Popped(rtns.streamTell, {}), 0u);

  uint16_t info = 0;
  VwWord location = 0;
  EXPECT_EQ(Popped(rtns.getInfo, {Word(&info), 0}), 0u);
  EXPECT_EQ(Popped(rtns.localDown, {0x5A5A5A5Au, Word(&location)}), 0u);
  EXPECT_EQ(location, 0x5A5A5A5Au);

  uint32_t block = 0;
  EXPECT_EQ(Popped(rtns.allocProc, {}, &block), 0u);
  ASSERT_NE(block, 0u);
  auto *proc = reinterpret_cast<FilterProc *>(static_cast<uintptr_t>(block));
  std::array<uint8_t, 36> position{};
  EXPECT_EQ(Popped(rtns.setUser, {11, 22, block}), 0u);
  EXPECT_EQ(proc->user.user2, 22u);
  EXPECT_EQ(Popped(rtns.getData, {Word(position.data()), block}), 0u);
  EXPECT_EQ(Popped(rtns.localUp, {0, Word(&location), block}), 0u);
  EXPECT_EQ(Popped(rtns.setSoRtn, {5, 0, block}), 0u);
  EXPECT_EQ(Popped(rtns.freeProc, {block}), 0u);
}

#endif  // 64-bit Windows has one calling convention, in which the caller owns
        // the arguments.

TEST(WindowsLayout, BuildHasTheExactLayoutOfItsWidth) {
  const FilterRtns &rtns = Rtns();
  FilterProc *proc = rtns.allocProc();
  ASSERT_NE(proc, nullptr);
  const auto *bytes = reinterpret_cast<const uint8_t *>(proc);
  const VwRoutine marker = reinterpret_cast<VwRoutine>(rtns.getInfo);

  // Routine 1 lives in slot 0, at the table's offset; routine 113 in slot 30.
  rtns.setSoRtn(1, marker, proc);
  rtns.setSoRtn(113, marker, proc);
  VwRoutine first = nullptr;
  VwRoutine slot30 = nullptr;
  if (sizeof(void *) == 4) {
    EXPECT_EQ(sizeof(FilterProc), 3492u);
    EXPECT_EQ(Answer16(rtns.getInfo, VW_INFO_POSITION_SIZE), 36);
    EXPECT_EQ(Answer16(rtns.getInfo, VW_INFO_SORTN_OFFSET), 3020);
    std::memcpy(&first, bytes + 3020, sizeof first);
    std::memcpy(&slot30, bytes + 3140, sizeof slot30);
  } else {
    EXPECT_EQ(sizeof(FilterProc), 3984u);
    EXPECT_EQ(Answer16(rtns.getInfo, VW_INFO_POSITION_SIZE), 40);
    EXPECT_EQ(Answer16(rtns.getInfo, VW_INFO_SORTN_OFFSET), 3040);
    std::memcpy(&first, bytes + 3040, sizeof first);
    std::memcpy(&slot30, bytes + 3040 + 30 * 8, sizeof slot30);
  }
  EXPECT_EQ(first, marker);
  EXPECT_EQ(slot30, marker);
  rtns.freeProc(proc);
}

TEST(WindowsMemory, InstanceBlockIsFixedZeroFilledGlobalMemory) {
  const FilterRtns &rtns = Rtns();
  FilterProc *proc = rtns.allocProc();
  ASSERT_NE(proc, nullptr);
  const auto handle = reinterpret_cast<HGLOBAL>(proc->allocHandle);
  // Fixed global memory: the handle is the block's own address, and the
  // system knows the block by it.
  EXPECT_EQ(reinterpret_cast<void *>(handle), static_cast<void *>(proc));
  EXPECT_EQ(GlobalHandle(proc), handle);
  EXPECT_EQ(GlobalSize(handle), sizeof(FilterProc));
  EXPECT_EQ(GlobalFlags(handle) & GMEM_DISCARDED, 0u);
  rtns.freeProc(proc);
}

TEST(WindowsLibrary, LoadsAloneFromAnyFolderAndAnswersEveryNotification) {
  const HMODULE built = LoadedModule();
  ASSERT_NE(built, nullptr);
  const std::string built_file = ModuleFile(built);
  ASSERT_GE(built_file.size(), 14u);
  EXPECT_EQ(built_file.substr(built_file.size() - 14), "\\msgfilter.dll");

  // A copy alone in a folder of its own, which no search path names: it loads
  // only if it needs no DLL of the build or of the compiler's runtime.
  TempFolder folder;
  const std::string copy = folder.Place("msgfilter.dll");
  ASSERT_TRUE(CopyFileA(built_file.c_str(), copy.c_str(), FALSE)) << copy;

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HMODULE module = LoadLibraryA(copy.c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_NE(module, built);
    auto get_rtns = reinterpret_cast<VwGetRtnsFn>(
        reinterpret_cast<void *>(GetProcAddress(module, "VwGetRtns")));
    ASSERT_NE(get_rtns, nullptr);
    FilterRtns rtns{};
    EXPECT_EQ(get_rtns(&rtns, VW_RTNS_VERSION_22), &rtns);
    EXPECT_EQ(Answer16(rtns.getInfo, VW_INFO_FILE_TYPES), VW_FILE_TYPE_MSG);

    // A thread started and ended while the library is loaded sends it the
    // thread notifications; the library keeps working across them.
    HANDLE thread = CreateThread(nullptr, 0, &DoNothing, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);

    FilterProc *proc = rtns.allocProc();
    ASSERT_NE(proc, nullptr);
    rtns.freeProc(proc);
    EXPECT_TRUE(FreeLibrary(module));
  }
}

}  // namespace
