// Resumption, as properties over generated messages:
//  (a) whatever the host answers to the breaks, the output of all passes,
//      closing breaks removed, is that of an uninterrupted render;
//  (b) a position taken after any read call and restored into a second
//      instance, prepared the same way, makes it emit exactly the rest.
// Both run over 8-bit messages and over wide ones, whose hosts deliver their
// reads in odd pieces. The seed is fixed; MSGFILTER_RENDER_SEED=<n> or
// =random picks another.
#include <cstdlib>
#include <random>

#include "wide_helpers.h"

namespace render_test {
namespace {

constexpr int kMessages = 1000;
constexpr uint32_t kDefaultSeed = 20261218;

uint32_t SeedFromEnvironment() {
  const char *text = std::getenv("MSGFILTER_RENDER_SEED");
  if (text == nullptr || *text == '\0') return kDefaultSeed;
  if (std::string(text) == "random") return std::random_device{}();
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

// The streams of one message, put into as many storages as needed.
struct GeneratedMessage {
  std::vector<std::pair<std::string, std::string>> streams;
  std::string describe;
  uint32_t shortReadMax = 0;  // the host's largest read (0: whole reads)

  // Every render of the message gets the same host: where a block ends
  // decides whether the unit after a CR is consumed.
  void PutInto(MemStorage &storage) const {
    for (const auto &[name, bytes] : streams) storage.Put(name, bytes);
    storage.faults().shortReadMax = shortReadMax;
  }
};

class Generator {
 public:
  // `wide`: wide messages; an 8-bit generator draws exactly as it always did.
  explicit Generator(uint32_t seed, bool wide = false) : rng_(seed), wide_(wide) {}

  GeneratedMessage Next() {
    GeneratedMessage m;
    static const char *const kClasses[] = {
        "IPM.Note",       "IPM.Appointment", "IPM.Contact", "IPM.Activity",
        "IPM.StickyNote", "IPM.Task",        "IPM.Post",    nullptr};
    const char *messageClass = kClasses[Below(8)];
    if (messageClass != nullptr) {
      m.streams.push_back(wide_ ? std::pair{kWideClassStream, WideAscii(messageClass)}
                                : std::pair{std::string(kClassStream), Text(messageClass)});
    }
    m.describe = messageClass != nullptr ? messageClass : "(no class)";
    // Without a class a wide message is an 8-bit document: its wide streams
    // are never asked for.
    if (wide_) {
      static const uint32_t kReadMax[] = {0, 1, 3, 7, 1023, 2047};
      m.shortReadMax = kReadMax[Below(6)];
      m.describe += " wide, reads of at most " + std::to_string(m.shortReadMax);
    }

    // A wide message has wide lists and details, now and then 8-bit ones.
    const uint32_t listTag = wide_ && Chance(80) ? kWideListTag : kListTag;
    const uint32_t detailTag = wide_ && Chance(80) ? 0x8005001Fu : 0x8005001Eu;

    PropertyStream properties;
    if (Chance(70)) properties.Entry(kTagImportance, Below(4));
    if (Chance(70)) properties.Entry(kTagSensitivity, Below(5));
    const bool list = Chance(60);
    if (list) properties.Entry(listTag);
    if (Chance(50)) properties.Entry(kTagAppointmentMarker, 0xFFFFFFFFu).Entry(detailTag);
    m.streams.push_back({kPropertyStream, properties});

    for (const std::string &name : {kTo, kCc, kSubject, kFlag, kTitle, kBusinessPhone, kHomePhone,
                                    kCompany, kFileAs, kWebPage, kBody}) {
      if (Chance(65)) m.streams.push_back({wide_ ? WideName(name) : name, Value()});
    }
    if (Chance(60)) m.streams.push_back({SubstgName(detailTag), Value()});
    if (list) {
      const uint32_t values = Below(5);
      m.streams.push_back({SubstgName(listTag), std::string(4 * Below(5), '\0')});
      for (uint32_t i = 0; i < values; ++i) {
        if (Chance(90)) m.streams.push_back({ListValueName(listTag, i), Value()});
      }
    }
    return m;
  }

  // An answer to a break: mostly 0 for line breaks, often nonzero for
  // closing breaks, sometimes a value whose low 16 bits are 0.
  int32_t Answer(uint32_t kind) {
    const uint32_t percent = kind == VW_BREAK_LINE ? 25 : 50;
    if (Chance(5)) return 0x10000;
    return Chance(percent) ? static_cast<int32_t>(1 + Below(3)) : 0;
  }

 private:
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

  std::string Value() { return wide_ ? WideValue() : NarrowValue(); }

  std::string NarrowValue() {
    uint32_t length;
    switch (Below(10)) {
      case 0:
        length = Below(3);  // 0, 1 or 2 bytes
        break;
      case 1:
        length = 2040 + Below(20);  // around the block size
        break;
      case 2:
        length = 2048 + Below(3000);
        break;
      default:
        length = Below(40);
    }
    static const char kBiased[] = "abcXYZ 019,.\t\r\n\r\n\x7F\x01\x80\xFF\0";
    std::string bytes(length, '\0');
    for (auto &b : bytes) b = kBiased[Below(sizeof kBiased)];
    return bytes;
  }

  // Code units around the same lengths in bytes, mostly ASCII, with CR LF
  // pairs, units with a high byte and, now and then, an odd byte at the end.
  std::string WideValue() {
    std::string bytes = NarrowValue();
    static const char16_t kHigh[] = u"\u00E9\u4E2D\u010D\u0141\xD83D\xDE00";
    std::string wide;
    wide.reserve(2 * bytes.size() + 1);
    for (char b : bytes) {
      const char16_t unit = Chance(8) ? kHigh[Below(std::size(kHigh) - 1)]
                                      : static_cast<char16_t>(static_cast<unsigned char>(b));
      wide += static_cast<char>(unit & 0xFF);
      wide += static_cast<char>(unit >> 8);
    }
    if (Chance(10)) wide += 'x';
    return wide;
  }

  std::mt19937 rng_;
  bool wide_;
};

// Reads until the document is finished, with the generator's answers.
Calls ReadAll(Driver &driver, Generator &answers, std::vector<ReadPosition> *positions) {
  driver.out().Clear();
  driver.out().AnswerBreaksWith([&](uint32_t kind, uint32_t) { return answers.Answer(kind); });
  for (int reads = 0; driver.GetData().fieldState < 18; ++reads) {
    if (reads > 10000) {
      ADD_FAILURE() << "the document did not finish";
      break;
    }
    driver.Read();
    if (positions != nullptr) positions->push_back(driver.GetData());
  }
  return driver.out().calls();
}

void CheckResumption(bool wide) {
  const uint32_t seed = SeedFromEnvironment();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (MSGFILTER_RENDER_SEED=" + std::to_string(seed) +
               " repeats this run)");
  Generator generator(seed, wide);
  int restoredPositions = 0;
  for (int n = 0; n < kMessages; ++n) {
    const GeneratedMessage message = generator.Next();
    SCOPED_TRACE("message " + std::to_string(n) + ": " + message.describe);

    MemStorage plainStorage;
    message.PutInto(plainStorage);
    Driver plain(plainStorage);
    Prepare(plain);
    const Calls whole = WithoutPassBreaks(ReadOnce(plain));
    ASSERT_EQ(plain.GetData().fieldState, 18u);

    MemStorage storage;
    message.PutInto(storage);
    Driver interrupted(storage);
    Prepare(interrupted);
    std::vector<ReadPosition> positions;
    const Calls all = ReadAll(interrupted, generator, &positions);
    ASSERT_TRUE(SameCalls(WithoutPassBreaks(all), whole)) << "(a) passes differ";

    // (b): after each read call, the emitted calls so far are a prefix of
    // `whole`; a second instance restored there must emit the rest.
    size_t emitted = 0;
    const Calls withoutBreaks = WithoutPassBreaks(all);
    size_t read = 0;
    size_t index = 0;
    for (const ReadPosition &position : positions) {
      // Count the calls that belong to reads up to this one: every read ends
      // with a nonzero closing break.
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
      Driver restored(restoredStorage);
      Prepare(restored);
      restored.SetData(position);
      const Calls rest = WithoutPassBreaks(ReadOnce(restored));
      const Calls expected(whole.begin() + static_cast<std::ptrdiff_t>(emitted), whole.end());
      ASSERT_TRUE(SameCalls(rest, expected)) << "(b) after read " << read;
      ++restoredPositions;
    }
    ASSERT_EQ(emitted, withoutBreaks.size());
  }
  EXPECT_GE(restoredPositions, kMessages);
}

TEST(Resumption, InterruptedAndRestoredRendersEmitTheSameDocument) { CheckResumption(false); }

TEST(Resumption, WideDocumentsToo) { CheckResumption(true); }

}  // namespace
}  // namespace render_test
