// The entry table and the information answers.
#include <cstring>

#include <msgfilter/entry.h>

#include "noop.h"

namespace {

// One record per file type the filter reads: the identifier, then a zero byte,
// the type's name and zero fill. Only the identifiers are ever answered.
struct FileTypeRecord {
  uint16_t id;
  char name[42];
};
static_assert(sizeof(FileTypeRecord) == 44);

constexpr FileTypeRecord kFileTypes[] = {{VW_FILE_TYPE_MSG, "\0MS Outlook file"}};
constexpr uint16_t kFileTypeCount = sizeof(kFileTypes) / sizeof(kFileTypes[0]);

// The build stamps: "Mmm dd yyyy" (a blank before a single-digit day) and
// "hh:mm:ss", as the compiler spells the date and time of this build.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
static_assert(sizeof(kBuildDate) == VW_BUILD_DATE_SIZE);
static_assert(sizeof(kBuildTime) == VW_BUILD_TIME_SIZE);

void Put16(void *destination, uint16_t value) { std::memcpy(destination, &value, sizeof value); }
void Put32(void *destination, uint32_t value) { std::memcpy(destination, &value, sizeof value); }

}  // namespace

FilterRtns *VwGetRtns(FilterRtns *table, uint16_t version) {
  table->streamOpen = &VwStreamOpen;
  table->streamSection = &VwStreamSection;
  table->streamRead = &VwStreamRead;
  table->streamSeek = &SeekTellRoutine;
  table->streamTell = &SeekTellRoutine;
  table->getInfo = &VwGetInfo;
  table->getData = &VwGetData;
  table->setData = &VwSetData;
  table->localUp = &VwLocalUp;
  table->localDown = &VwLocalDown;
  table->allocProc = &VwAllocProc;
  table->freeProc = &VwFreeProc;
  table->setUser = &VwSetUser;
  table->setSoRtn = &VwSetSoRtn;
  table->noOp14 = &NoOpRoutine;
  table->null15 = nullptr;
  table->null16 = nullptr;
  table->noOp17 = &NoOpRoutine;
  if (version >= VW_RTNS_VERSION_19) table->noOp18 = &NoOpRoutine;
  if (version >= VW_RTNS_VERSION_22) {
    table->null19 = nullptr;
    table->null20 = nullptr;
    table->null21 = nullptr;
  }
  return table;
}

int32_t VwGetInfo(void *destination, uint16_t request) {
  switch (request) {
    case VW_INFO_POSITION_SIZE:
      Put16(destination, sizeof(ReadPosition));
      break;
    case VW_INFO_SORTN_OFFSET:
      Put16(destination, offsetof(FilterProc, soRtns));
      break;
    case VW_INFO_FIXED_3:
      Put16(destination, 803);
      break;
    case VW_INFO_FIXED_4:
      Put16(destination, 400);
      break;
    case VW_INFO_FIXED_5:
      Put16(destination, 440);
      break;
    case VW_INFO_FILE_TYPE_COUNT:
      Put16(destination, kFileTypeCount);
      break;
    case VW_INFO_FILE_TYPES:
      for (uint16_t i = 0; i < kFileTypeCount; ++i) {
        Put16(static_cast<uint8_t *>(destination) + 2 * i, kFileTypes[i].id);
      }
      break;
    case VW_INFO_BUILD_DATE:
      std::memcpy(destination, kBuildDate, sizeof kBuildDate);
      break;
    case VW_INFO_BUILD_TIME:
      std::memcpy(destination, kBuildTime, sizeof kBuildTime);
      break;
    case VW_INFO_FIXED_10:
      Put16(destination, 0);
      break;
    case VW_INFO_FIXED_11:
      Put16(destination, 0);
      break;
    case VW_INFO_BYTE_ORDER:
      Put32(destination, 0x12345678u);
      break;
    case VW_INFO_FIXED_13:
      Put32(destination, 0);
      break;
    default:
      return 0;
  }
  return 1;
}
