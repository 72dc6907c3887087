// Resumption in the extended rendering, as the two properties of
// resumption_test.cpp over generated extended messages: recipients,
// attachments (embedded messages among them), named properties and 8-bit
// text in several code pages.
//  (a) whatever the host answers to the breaks, the output of all passes,
//      closing breaks removed, is that of an uninterrupted render;
//  (b) a position taken after any read call and restored into a second
//      extended instance, prepared the same way, makes it emit exactly the
//      rest.
// The seed is fixed; MSGFILTER_RENDER_SEED=<n> or =random picks another.
#include <msgfilter/extended.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "render_helpers.h"

namespace render_test {
namespace {

// Each message costs one whole render, one interrupted render and one more for each position the
// interrupted one recorded, so the run time grows much faster than this count.
constexpr int kMessages = 400;
constexpr uint32_t kDefaultSeed = 20261219;

// Unset or empty gives the default seed. Base 0 lets strtoul take hex and octal too, so "0x10" is
// 16 and "010" is 8; text that is no number becomes seed 0.
uint32_t SeedFromEnvironment() {
  const char *text = std::getenv("MSGFILTER_RENDER_SEED");
  if (text == nullptr || *text == '\0') return kDefaultSeed;
  if (std::string(text) == "random") return std::random_device{}();
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

// The names built here end in a slash, so a stream name can be appended directly: index 10 gives
// "#0000000A/". The longest prefix used has 21 characters, which makes 30 with digits and slash
// and fits the buffer.
std::string Hex8(const char *prefix, uint32_t i) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%08X/", prefix, i);
  return text;
}

struct GeneratedMessage {
  std::vector<std::pair<std::string, std::string>> streams;
  std::string describe;
  uint32_t shortReadMax = 0;
  // The read limit goes in with the streams, because where a read ends can decide how a CR at the
  // edge of a block is handled. Renders that are to be compared need the same limit.
  void PutInto(MemStorage &storage) const {
    for (const auto &[name, bytes] : streams) storage.Put(name, bytes);
    storage.faults().shortReadMax = shortReadMax;
  }
};

// One random engine feeds both the messages and the break answers. An added, removed or reordered
// draw therefore changes everything after it for a given seed, and so does a change in how many
// breaks the renderer raises.
class ExtendedGenerator {
 public:
  explicit ExtendedGenerator(uint32_t seed) : rng_(seed) {}

  // Streams are collected in a list, while fixed-size properties gather in one string that is
  // stored only after the named properties have added theirs.
  GeneratedMessage Next() {
    GeneratedMessage m;
    static const char *const kClasses[] = {"IPM.Note",
                                           "IPM.Appointment",
                                           "IPM.Contact",
                                           "IPM.Task",
                                           "IPM.Schedule.Meeting.Request",
                                           "REPORT.IPM.Note.NDR"};
    const char *messageClass = kClasses[Below(6)];
    m.streams.push_back({kClassStream, Text(messageClass)});
    static const uint32_t kPages[] = {1252, 1251, 932, 936, 65001};
    page_ = kPages[Below(5)];
    static const uint32_t kReadMax[] = {0, 0, 1, 3, 1023};
    m.shortReadMax = kReadMax[Below(5)];
    m.describe = std::string(messageClass) + " page " + std::to_string(page_) +
                 ", reads of at most " + std::to_string(m.shortReadMax);

    // The named map: one of each set, the wanted LIDs at shuffled indices.
    std::string guids;
    // Each pass adds one 16-byte GUID. The sets are numbered from 3 in this order, so set 3 is the
    // one starting with 0x02 and set 6 the one starting with 0x08.
    for (uint8_t set : {0x02, 0x03, 0x04, 0x08}) {
      guids += std::string{static_cast<char>(set), 0x20, 0x06, 0, 0, 0, 0, 0};
      guids += std::string{static_cast<char>(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
    }
    struct Lid {
      uint16_t set, lid, type;
    };
    static const Lid kLids[] = {{3, 0x8208, 0x1F}, {3, 0x820D, 0x40}, {3, 0x820E, 0x40},
                                {3, 0x8215, 0x0B}, {3, 0x8232, 0x1E}, {4, 0x8101, 0x03},
                                {4, 0x8102, 0x05}, {4, 0x8105, 0x40}, {5, 0x8005, 0x1F},
                                {5, 0x8083, 0x1F}, {5, 0x8093, 0x1E}, {5, 0x801B, 0x1F},
                                {6, 0x8530, 0x1F}};
    std::string entries;
    PropertyStream props;
    const uint32_t recipients = Below(5);
    const uint32_t attachments = Below(4);
    // The top-level header is 32 bytes, with the recipient count at 16 and the attachment count at
    // 20. Both are below 256, so setting the lowest byte is enough.
    std::string header(32, '\0');
    header[16] = static_cast<char>(recipients);
    header[20] = static_cast<char>(attachments);
    std::string properties = header;
    // An entry is 16 bytes: tag, flags, then the value as low and high half. The double 0.5,
    // 0x3FE0000000000000, is written as 0 and 0x3FE00000.
    auto entry = [&](uint32_t tag, uint64_t value) {
      properties += U32(tag) + U32(6) + U32(static_cast<uint32_t>(value)) +
                    U32(static_cast<uint32_t>(value >> 32));
    };
    // Left out one time in five, so that messages which do not state their code page are rendered
    // too.
    if (Chance(80)) entry(0x3FFD0003u, page_);
    if (Chance(60)) entry(0x00390040u, Ticks());
    if (Chance(60)) entry(0x0E060040u, Ticks());
    if (Chance(50)) entry(0x00170003u, Below(3));
    if (Chance(30)) entry(0x10900003u, 1 + Below(2));
    if (Chance(50)) entry(0x30070040u, Ticks());
    if (Chance(50)) entry(0x30080040u, Ticks());
    // A sender known by a one-off entry id, a reply-to list of them.
    if (Chance(30)) m.streams.push_back({SubstgName(0x0C190102u), OneOff()});
    if (Chance(30)) String(m, "", 0x0C1E, "EX");
    if (Chance(30)) {
      std::string list;
      const uint32_t count = 1 + Below(3);
      for (uint32_t k = 0; k < count; ++k) {
        const std::string id = OneOff();
        // The length is that of the id without its padding. An id of 41 bytes makes 45 with its
        // length and is padded to 48, so that the next length starts on a multiple of 4.
        list += U32(static_cast<uint32_t>(id.size())) + id;
        list.resize((list.size() + 3) & ~std::size_t{3}, '\0');
      }
      m.streams.push_back(
          {SubstgName(0x004F0102u), U32(count) + U32(static_cast<uint32_t>(list.size())) + list});
    }
    if (Chance(30)) String(m, "", 0x0050);
    // The native body and the RTF's sync, which order the bodies' records.
    if (Chance(30)) entry(0x10160003u, Below(4));
    if (Chance(20)) entry(0x0E1F000Bu, Below(2));
    uint16_t index = 0;
    for (const Lid &lid : kLids) {
      if (!Chance(70)) continue;
      // The second word holds the property index above the set number, whose lowest bit stays 0
      // for a numeric name: index 5 in set 4 gives 0x00050008.
      entries += U32(lid.lid) + U32(static_cast<uint32_t>(index) << 16 | lid.set << 1);
      // The index moves on only for LIDs that are kept, so a LID has different ids in different
      // messages. It must be the index just written to the entry: index 5 is property 0x8005.
      const uint16_t id = static_cast<uint16_t>(0x8000 + index++);
      // Strings get a stream of their own; the other types fit into the 8 value bytes of a
      // property entry.
      if (lid.type == 0x1F || lid.type == 0x1E) {
        m.streams.push_back({SubstgName(static_cast<uint32_t>(id) << 16 | lid.type),
                             lid.type == 0x1F ? WideValue() : NarrowValue()});
      } else {
        entry(static_cast<uint32_t>(id) << 16 | lid.type,
              lid.type == 0x40 ? Ticks() : (lid.type == 0x05 ? 0x3FE0000000000000ull : Below(5)));
      }
    }
    // Categories by the string name "Keywords".
    if (Chance(40)) {
      // Here the first word is an offset into the string stream, and the low bit 1 marks a string
      // name. With set 2 the low half is 5, so index 3 gives 0x00030005.
      entries += U32(0) + U32(static_cast<uint32_t>(index) << 16 | 2u << 1 | 1u);
      const auto id = static_cast<uint32_t>(0x8000 + index++);
      const std::string values = SubstgName(id << 16 | 0x101F);
      // The stream of a multi-valued string has one 4-byte word for each value, and the values
      // follow in numbered streams. Two words therefore go with two values.
      m.streams.push_back({values, U32(8) + U32(8)});
      m.streams.push_back({values + "-00000000", WideValue()});
      m.streams.push_back({values + "-00000001", WideValue()});
    }
    // The three streams of the map are present or absent together. Without them the ids from
    // 0x8000 up are still in the message, but nothing says what they mean.
    if (Chance(85)) {
      m.streams.push_back({"__nameid_version1.0/__substg1.0_00020102", guids});
      m.streams.push_back({"__nameid_version1.0/__substg1.0_00030102", entries});
      m.streams.push_back({"__nameid_version1.0/__substg1.0_00040102",
                           U32(16) + std::string("K\0e\0y\0w\0o\0r\0d\0s\0", 16)});
    }
    m.streams.push_back({kPropertyStream, properties});
    for (uint16_t id :
         {0x0037, 0x0042, 0x0065, 0x0C1A, 0x5D01, 0x3001, 0x3A06, 0x3A16, 0x1000, 0x0E04, 0x007D}) {
      if (Chance(55)) String(m, "", id);
    }
    if (Chance(30)) m.streams.push_back({SubstgName(0x10130102u), NarrowValue()});
    if (Chance(30)) m.streams.push_back({SubstgName(0x10090102u), std::string(1 + Below(60), 'r')});
    for (uint32_t r = 0; r < recipients; ++r) {
      if (Chance(5)) break;  // a gap below the count
      const std::string base = Hex8("__recip_version1.0_#", r);
      // Recipients and attachments have a header of 8 bytes before their entries, not the 32 of
      // the message itself.
      std::string p(8, '\0');
      p += U32(0x0C150003u) + U32(6) + U32(1 + Below(3)) + U32(0);
      m.streams.push_back({base + kPropertyStream, p});
      for (uint16_t id : {0x3001, 0x3003, 0x39FE}) {
        if (Chance(60)) String(m, base, id);
      }
      if (Chance(30)) m.streams.push_back({base + "__substg1.0_0FFF0102", OneOff()});
      if (Chance(30)) String(m, base, 0x3002, "EX");
    }
    for (uint32_t a = 0; a < attachments; ++a) {
      if (Chance(5)) break;
      const std::string base = Hex8("__attach_version1.0_#", a);
      // Embedded messages are favoured: 30% directly and a sixth of the other 70%, about 42% in
      // all.
      const uint32_t method = Chance(30) ? 5 : 1 + Below(6);
      std::string p(8, '\0');
      // Now and then no method: the data tells.
      if (Chance(85)) p += U32(0x37050003u) + U32(6) + U32(method) + U32(0);
      if (Chance(20)) p += U32(0x7FFE000Bu) + U32(6) + U32(1) + U32(0);
      m.streams.push_back({base + kPropertyStream, p});
      for (uint16_t id : {0x3707, 0x3704, 0x370E, 0x3712}) {
        if (Chance(50)) String(m, base, id);
      }
      // This follows the drawn method even if its property was left out above, so an embedded
      // message can also appear without a method that announces it.
      if (method == 5) {
        const std::string inner = base + "__substg1.0_3701000D/";
        // An embedded message has a header of 24 bytes. Its counts are zero, so the nesting ends
        // at this level.
        m.streams.push_back({inner + kPropertyStream, std::string(24, '\0')});
        for (uint16_t id : {0x0037, 0x0C1A, 0x5D01}) {
          if (Chance(60)) String(m, inner, id);
        }
      } else if (Chance(70)) {
        m.streams.push_back({base + "__substg1.0_37010102", std::string(Below(3000), 'd')});
      }
    }
    return m;
  }

  // 0x10000 is not zero, but its low 16 bits are, and the test counts such an answer as no
  // interruption. Otherwise a line break is answered with 1 to 3 a quarter of the time, other
  // breaks half of the time.
  int32_t Answer(uint32_t kind) {
    const uint32_t percent = kind == VW_BREAK_LINE ? 25 : 50;
    if (Chance(5)) return 0x10000;
    return Chance(percent) ? static_cast<int32_t>(1 + Below(3)) : 0;
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, since 0 would wrap around to the full 32-bit range.
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  uint64_t Ticks() {
    // Zero stands for a time that is present but empty. The upper limit, in 100 ns units from
    // 1601, is about 685 years, so both halves of the entry get used.
    return Chance(10) ? 0 : std::uniform_int_distribution<uint64_t>(1, 0x0300000000000000ull)(rng_);
  }

  // Only one of the two string types is stored for an id, so the renderer has to find the property
  // under either tag.
  void String(GeneratedMessage &m, const std::string &base, uint16_t id) {
    const bool wide = Chance(50);
    m.streams.push_back({base + SubstgName(static_cast<uint32_t>(id) << 16 | (wide ? 0x1F : 0x1E)),
                         wide ? WideValue() : NarrowValue()});
  }
  // Draws nothing from the engine: the 8-bit text is fixed and gets its terminator here.
  void String(GeneratedMessage &m, const std::string &base, uint16_t id, const char *ascii) {
    m.streams.push_back(
        {base + SubstgName(static_cast<uint32_t>(id) << 16 | 0x1E), std::string(ascii) + '\0'});
  }

  // A one-off entry id of generated strings, UTF-16LE or 8-bit, now and then
  // cut.
  std::string OneOff() {
    const bool wide = Chance(50);
    std::string id(4, '\0');
    id += std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16);
    // The top bit of the last two bytes says that the strings are UTF-16LE, so it has to agree
    // with the form chosen for the three strings below.
    id += wide ? std::string("\0\0\0\x80", 4) : std::string(4, '\0');
    for (int k = 0; k < 3; ++k) {
      if (k == 1) {
        id += wide ? std::string("S\0M\0T\0P\0\0\0", 10) : std::string("SMTP\0", 5);
      } else {
        std::string text = wide ? WideValue() : NarrowValue();
        // The cut can take away the value's own terminator, so one is appended after it.
        text.resize(std::min<std::size_t>(text.size(), 200));
        id += text + (wide ? std::string(2, '\0') : std::string(1, '\0'));
      }
    }
    // Leaves between 1 byte and one less than the full size, never an empty id: 50 bytes become 1
    // to 49.
    if (Chance(10)) id.resize(id.size() - 1 - Below(static_cast<uint32_t>(id.size() - 1)));
    return id;
  }

  // Bytes around the block size now and then; 8-bit text with the page's
  // multi-byte sequences and invalid bytes.
  std::string NarrowValue() {
    uint32_t length = Below(40);
    if (Chance(10)) length = 2040 + Below(20);
    if (Chance(5)) length = 2048 + Below(3000);
    // Pieces are drawn whatever the page is, so a sequence valid in one page turns up as invalid
    // or different text in another. As whole pieces are added, a value can exceed the drawn length
    // by up to 3 bytes.
    static const char *const kPieces[] = {
        "a",        "Z",        " ",        "\t",           "\r\n",
        "\r",       "\n",       "\n\r",     "\x01",         "\x7F",
        "\xC3\xA9", "\x82\xA0", "\xC4\xE3", "\xE3\x81\x82", "\xF0\x9F\x98\x80",
        "\xFF",     "\x80"};
    std::string bytes;
    while (bytes.size() < length) bytes += kPieces[Below(std::size(kPieces))];
    // Now and then a CR ends the first block and an LF or a letter begins the
    // next.
    if (bytes.size() > 2048 && Chance(50)) {
      bytes[2047] = '\r';
      bytes[2048] = Chance(50) ? '\n' : 'q';
    }
    return bytes + '\0';
  }

  std::string WideValue() {
    static const char16_t kUnits[] = u"ab Z\t\r\n\r\n\u00E9\u4E2D\xD83D\xDE00\xDC00\x0001\x0085";
    // The long values lie around 1024 units, which is one block of 2048 bytes.
    const uint32_t length = Chance(10) ? 1020 + Below(10) : Below(30);
    std::string bytes;
    for (uint32_t i = 0; i < length; ++i) {
      // The 1 taken off is the literal's terminator. Units are drawn singly, so halves of
      // surrogate pairs also occur alone or in the wrong order.
      char16_t unit = kUnits[Below(std::size(kUnits) - 1)];
      // The last unit of the first block, now and then a CR.
      if (i == 1023 && Chance(50)) unit = u'\r';
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    // An extra byte gives the value an odd length, so that its end does not fall on a whole unit.
    if (Chance(5)) bytes += 'x';
    return bytes + std::string(2, '\0');
  }

  std::mt19937 rng_;
  uint32_t page_ = 1252;
};

// A failed assertion returns from this function only; the caller goes on with the driver, and the
// test is marked as failed.
void PrepareExtended(Driver &driver) {
  Prepare(driver);
  ASSERT_TRUE(VwExtendedAccepted(driver.proc()));
}

// Positions are recorded after each read, the finishing one included, so entry i belongs to read i
// + 1. The callback keeps a reference to the generator, which must outlive any further reading
// with this driver.
Calls ReadAll(Driver &driver, ExtendedGenerator &answers, std::vector<ReadPosition> *positions) {
  driver.out().Clear();
  driver.out().AnswerBreaksWith([&](uint32_t kind, uint32_t) { return answers.Answer(kind); });
  for (int reads = 0; driver.GetData().fieldState < VW_EXTENDED_FINISHED; ++reads) {
    // Stops a render that makes no progress from looping forever; the failure is recorded and the
    // calls so far are still returned.
    if (reads > 10000) {
      ADD_FAILURE() << "the document did not finish";
      break;
    }
    driver.Read();
    if (positions != nullptr) positions->push_back(driver.GetData());
  }
  return driver.out().calls();
}

TEST(ExtendedResumption, InterruptedAndRestoredRendersEmitTheSameDocument) {
  const uint32_t seed = SeedFromEnvironment();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (MSGFILTER_RENDER_SEED=" + std::to_string(seed) +
               " repeats this run)");
  ExtendedGenerator generator(seed);
  int restoredPositions = 0;
  size_t extendedCalls = 0;
  for (int n = 0; n < kMessages; ++n) {
    const GeneratedMessage message = generator.Next();
    SCOPED_TRACE("message " + std::to_string(n) + ": " + message.describe);

    MemStorage plainStorage;
    message.PutInto(plainStorage);
    Driver plain(plainStorage, DriverOptions::Extended());
    PrepareExtended(plain);
    // The reference output: a single read under the default answers. The check after it proves
    // that this read reached the end, without which the comparisons below would mean nothing.
    const Calls whole = WithoutPassBreaks(ReadOnce(plain));
    ASSERT_EQ(plain.GetData().fieldState, VW_EXTENDED_FINISHED);
    for (const Call &c : whole) extendedCalls += c.routine >= VW_SO_SPAN_BEGIN ? 1 : 0;

    MemStorage storage;
    message.PutInto(storage);
    Driver interrupted(storage, DriverOptions::Extended());
    PrepareExtended(interrupted);
    std::vector<ReadPosition> positions;
    const Calls all = ReadAll(interrupted, generator, &positions);
    ASSERT_TRUE(SameCalls(WithoutPassBreaks(all), whole)) << "(a) passes differ";

    // These counters run on across the positions, so the recorded calls are walked through once in
    // total.
    size_t emitted = 0;
    size_t index = 0;
    size_t read = 0;
    for (const ReadPosition &position : positions) {
      // A read ends at a closing break whose answer has nonzero low 16 bits; after any other
      // answer it went on. For calls A, B, break 0, C, break 1, the first position has 3 calls
      // behind it, and the restored render must start with the fourth.
      while (index < all.size()) {
        const Call &call = all[index++];
        if (call.routine == VW_SO_BREAK && call.args[0] == VW_BREAK_PASS) {
          if (static_cast<uint16_t>(call.answer) != 0) break;
        } else {
          ++emitted;
        }
      }
      ++read;
      MemStorage restoredStorage;
      message.PutInto(restoredStorage);
      Driver restored(restoredStorage, DriverOptions::Extended());
      PrepareExtended(restored);
      // The position is set after the preparation and before the only read. For the last position,
      // taken at the finish, the expected rest is empty.
      restored.SetData(position);
      const Calls rest = WithoutPassBreaks(ReadOnce(restored));
      const Calls expected(whole.begin() + static_cast<std::ptrdiff_t>(emitted), whole.end());
      ASSERT_TRUE(SameCalls(rest, expected)) << "(b) after read " << read;
      ++restoredPositions;
    }
    // Each emitted call must have been assigned to some read; a remainder would mean that the
    // positions and the closing breaks do not match up.
    ASSERT_EQ(emitted, WithoutPassBreaks(all).size());
  }
  EXPECT_GE(restoredPositions, kMessages);
  // The generator reaches the extended calls: spans, records, notices.
  EXPECT_GT(extendedCalls, size_t{kMessages});
}

}  // namespace
}  // namespace render_test
