// What one fuzz input stands for: a few messages rendered one after the other
// on one filter instance, each with its streams, the faults its host injects
// and the host's answers to the breaks between and during the reads.
//
// The input is read front to back, one field at a time; bytes that are missing
// at the end read as zero, so every input decodes to a scenario. The encoder
// beside the decoder writes the seed corpus (make_seeds.cpp).
#ifndef MSGFILTER_FUZZ_FILTER_SCENARIO_H
#define MSGFILTER_FUZZ_FILTER_SCENARIO_H

#include <hostcore/faults.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzzfilter {

// Faults the host injects into one document (hostcore/faults.h): at most one
// of each kind, struck by call number.
using Faults = hostcore::Faults;

// What the host does between one read call and the next.
enum class Between : uint8_t {
  kNothing = 0,
  kSameData = 1,  // getData, then setData of the same position
  kDamage = 2,    // setData of a position with damaged words
  kRewind = 3,    // setData of the position taken before the first read
};

struct ReadStep {
  uint32_t lineAnswers = 0;         // bit i % 32: answer to the i-th line break nonzero
  uint8_t closingZeros = 0;         // closing breaks answered zero before a nonzero one
  bool zeroAsHighBits = false;      // "zero" answers are 0x10000: zero in 16 bits
  bool lineOnesAsHighBits = false;  // nonzero line answers carry high junk bits
  bool closingAsFFFF = false;       // the nonzero closing answer is 0xFFFF
  Between between = Between::kNothing;
  // Damage: which words of the position to overwrite (bit n: word n, with the
  // child pointer word never touched) and the values.
  uint16_t damageMask = 0;
  uint32_t damage[9] = {};
};

struct Document {
  std::vector<std::pair<std::string, std::string>> streams;
  Faults faults;
  std::vector<ReadStep> reads;
  // In an extended scenario: whether the host asks for the extended
  // rendering of this document, and with which VW_EXTENDED_* flags.
  bool requestExtended = false;
  uint32_t extendedFlags = 0;
};

struct Scenario {
  uint16_t version = 22;      // interface version passed to VwGetRtns
  bool registerBreak = true;  // register routine 5 (else NoOpRoutine answers it)
  bool registerText = true;   // register routines 1, 2, 97 and 99
  // Each document carries an extended part (recipients, attachments, the
  // named map, code pages, nested storages) and may ask for the extended
  // rendering.
  bool extended = false;
  bool registerExtended = true;  // register routines 100 to 104
  std::vector<Document> documents;
};

// Reads a scenario from fuzz input.
Scenario Decode(const uint8_t *data, size_t size);

// Writes fuzz input. Each builder call appends the bytes its decoder field
// reads, so seeds can be built field by field, in the decoder's order.
class Encoder {
 public:
  Encoder &U8(uint8_t v);
  Encoder &U16(uint16_t v);
  Encoder &U32(uint32_t v);
  Encoder &Bytes(const std::string &bytes);
  const std::string &bytes() const { return out_; }

 private:
  std::string out_;
};

// The choices the decoder offers, for the seed writer.
namespace choice {
// Message class (first byte of a document).
inline constexpr uint8_t kNote = 0, kAppointment = 1, kContact = 2, kActivity = 3, kStickyNote = 4,
                         kTask = 5, kNoClass = 6, kRawClass = 7, kFiveBytes = 8, kWideClass = 9;
// Property tags (one byte per entry).
inline constexpr uint8_t kImportance = 0, kSensitivity = 1, kListA = 2, kListB = 3, kMarker = 4,
                         kOtherMarker = 5, kSubjectTag = 6, kDetailTag = 7, kEndTag = 8,
                         kRawTag = 9, kFiller = 10;
// Field streams (bit numbers of the presence mask).
inline constexpr int kTo = 0, kCc = 1, kSubject = 2, kFlag = 3, kTitle = 4, kBusinessPhone = 5,
                     kHomePhone = 6, kCompany = 7, kFileAs = 8, kHomePage = 9, kBody = 10,
                     kDetail = 11, kListStreamA = 12, kListStreamB = 13;
inline constexpr int kFieldCount = 14;
}  // namespace choice

// The extended part of a document (after its reads, in an extended scenario).
namespace extended {
// u8 request: bit 0 ask for the extended rendering, bit 1 VW_EXTENDED_EMBEDDED,
// bit 2 keep the declared counts of the property header as they are, bit 3
// the people part follows, bit 4 VW_EXTENDED_PROPERTIES (the property dump).
inline constexpr uint8_t kRequest = 0x01, kEmbedded = 0x02, kKeepCounts = 0x04, kPeople = 0x08,
                         kProperties = 0x10;
// Code pages (u8 choice, index into this list; past its end a raw u16).
inline constexpr uint32_t kPages[] = {1252, 1251, 932, 936, 949, 950, 65001, 50220, 20127, 28605};
// Named-property LIDs the filter looks up (u8 choice; past the end a raw u16).
inline constexpr uint16_t kLids[] = {0x8208, 0x820D, 0x820E, 0x8215, 0x8223, 0x8232,
                                     0x8101, 0x8102, 0x8105, 0x8005, 0x8083, 0x8093,
                                     0x80A3, 0x801B, 0x801A, 0x802B, 0x8530};
// Recipient mask bits: name, address, SMTP address, wide strings; an
// attendee's flags and track status, and both of the wrong type.
inline constexpr uint8_t kName = 0x01, kAddress = 0x02, kSmtp = 0x04, kWide = 0x08, kFlags = 0x10,
                         kTrack = 0x20, kAttendeeType = 0x40;
// Attachment mask bits.
inline constexpr uint8_t kHidden = 0x01, kData = 0x02, kLongName = 0x04, kMime = 0x08,
                         kContentId = 0x10, kInner = 0x20, kAttachWide = 0x40,
                         kContentLocation = 0x80;
// People mask bits: one-off entry ids, the reply-to list, string names.
inline constexpr uint8_t kSenderOneOff = 0x01, kRecipientOneOff = 0x02, kReplyTo = 0x04,
                         kStrings = 0x08, kKeywordValues = 0x10;
}  // namespace extended

// The stream names behind the choices.
const char *FieldStreamName(int field);
uint32_t ListTagA();
uint32_t ListTagB();
std::string SubstgName(uint32_t tag);
std::string ListValueName(uint32_t listTag, uint32_t index);

}  // namespace fuzzfilter

#endif
