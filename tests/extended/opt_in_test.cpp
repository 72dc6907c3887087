// The opt-in: a classic host's block stays classic and untouched; the request
// is read at VwStreamOpen and answered in the area; it holds for one document.
#include "ext_message.h"

namespace extended_test {
namespace {

// A message that renders differently in the two modes: a sender, a wide
// subject, a recipient.
void PutRich(MemStorage &storage) {
  // Declares one recipient in the header, matching the one PutRecipient stores further down at
  // index 0. A count above the stored recipients would add a damage notice to an extended render,
  // as the recipient tests show, and blur the comparisons made here.
  PutNote(storage, Props().Counts(1, 0).Value(kTagSent, 0x01D8F0F0F0F0F0F0ull));
  storage.Put(Str(0x0037, 0x001E), A("Hello"));
  storage.Put(Str(0x0042, 0x001E), A("Ann"));
  storage.Put(SubstgName(0x0E04001Eu), A("Bob"));
  PutRecipient(storage, 0, VW_ROLE_TO, u"Bob", u"bob@example.com");
  storage.Put(SubstgName(0x1000001Eu), A("Body"));
}

// Renders in a fresh Driver and returns the calls by value, so they outlive it. With the default
// options this is the classic reference the other tests compare against. The status check is an
// EXPECT, so the calls come back for comparison even after a failed render.
Calls ClassicRender(MemStorage &storage, DriverOptions options = {}) {
  Driver driver(storage, std::move(options));
  EXPECT_EQ(driver.Render(), VW_STATUS_OK);
  return driver.out().calls();
}

bool AllZero(const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST(OptIn, AClassicHostsReservedAreaIsNeverWritten) {
  MemStorage storage;
  PutRich(storage);
  Driver driver(storage);
  // Checked before the render as well, so that a block the driver itself had filled stops the test
  // here and is not mistaken for a write by the filter.
  ASSERT_TRUE(AllZero(driver.proc()->reserved0, sizeof driver.proc()->reserved0));
  ASSERT_EQ(driver.Render(), VW_STATUS_OK);
  EXPECT_FALSE(VwExtendedAccepted(driver.proc()));
  EXPECT_TRUE(AllZero(driver.proc()->reserved0, sizeof driver.proc()->reserved0));
}

TEST(OptIn, ExtendedRoutinesRegisteredWithoutTheRequestChangeNothing) {
  MemStorage a, b;
  PutRich(a);
  PutRich(b);
  // Starts from the full extended options and takes away only the request, so the registered
  // routines are the one difference from the plain classic render of the same message.
  DriverOptions routinesOnly = DriverOptions::Extended();
  routinesOnly.requestExtended = false;
  EXPECT_TRUE(SameCalls(ClassicRender(a, routinesOnly), ClassicRender(b)));
}

TEST(OptIn, TheAnswerWordsAfterOpenAndSection) {
  MemStorage storage;
  PutNote(storage, Props().Value(kTagLocale, 0x0419));  // Russian: 1251
  Driver driver(storage, DriverOptions::Extended());
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  // The area is a copy taken at this moment. It must be fetched again after Section() below, or
  // the code page and locale checks would look at the values from Open().
  VwExtendedArea area = VwExtendedOf(driver.proc());
  EXPECT_EQ(area.magic, 0u);  // taken up: it holds for this document only
  EXPECT_EQ(area.accepted, VW_EXTENDED_VERSION);
  EXPECT_EQ(area.kind, VW_XKIND_NOTE);
  ASSERT_EQ(driver.Section(), VW_STATUS_OK);
  area = VwExtendedOf(driver.proc());
  EXPECT_EQ(area.codePage, 1251u);
  EXPECT_EQ(area.locale, 0x0419u);
  driver.Read();
  // The classic kind keeps its meaning.
  MemStorage classic;
  // The same note through a classic host gives the reference value: the extended kind is reported
  // in area.kind, while messageKind must come out equal in both modes.
  PutNote(classic, Props().Value(kTagLocale, 0x0419));
  Driver reference(classic);
  ASSERT_EQ(reference.Render(), VW_STATUS_OK);
  EXPECT_EQ(driver.proc()->messageKind, reference.proc()->messageKind);
}

// A request the filter does not know leaves the document classic, call for
// call, and the answer 0.
struct BadRequest {
  const char *name;
  uint32_t magic;
  uint32_t version;
};

class OptInBadRequest : public ::testing::TestWithParam<BadRequest> {};

TEST_P(OptInBadRequest, RendersClassic) {
  MemStorage a, b;
  PutRich(a);
  PutRich(b);
  DriverOptions options = DriverOptions::Extended();
  options.requestExtended = false;
  Driver driver(a, options);
  // A well-formed request is written first and only magic and version are then replaced, so a
  // refusal can come from nothing but those two words. The driver's own request is switched off
  // above, leaving this as the only one.
  VwRequestExtended(driver.proc(), 0);
  VwExtendedArea area = VwExtendedOf(driver.proc());
  area.magic = GetParam().magic;
  area.version = GetParam().version;
  // VwExtendedOf gave a copy, so the altered words count only once they are copied back into the
  // block, and that has to happen before Render() opens the stream.
  std::memcpy(driver.proc()->reserved0, &area, sizeof area);
  ASSERT_EQ(driver.Render(), VW_STATUS_OK);
  EXPECT_FALSE(VwExtendedAccepted(driver.proc()));
  EXPECT_TRUE(SameCalls(driver.out().calls(), ClassicRender(b)));
}

// Each row spoils one word: the first two pair a wrong magic with version 1, the third pairs the
// right magic with version 0.
INSTANTIATE_TEST_SUITE_P(Requests, OptInBadRequest,
                         ::testing::Values(BadRequest{"WrongMagic", 0x5847534Eu, 1},
                                           BadRequest{"SwappedMagic", 0x4D534758u, 1},
                                           BadRequest{"VersionZero", VW_EXTENDED_MAGIC, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OptIn, ASecondDocumentWithoutTheRequestIsClassicAgain) {
  MemStorage first, second, reference;
  PutRich(first);
  PutRich(second);
  PutRich(reference);
  Driver driver(first, DriverOptions::Extended());
  ReadFields(driver);
  driver.UseStorage(second);
  // Drops the calls recorded for the first document; the comparison below must see the second one
  // alone.
  driver.out().Clear();
  ASSERT_EQ(driver.Render(), VW_STATUS_OK);
  EXPECT_FALSE(VwExtendedAccepted(driver.proc()));
  EXPECT_TRUE(SameCalls(driver.out().calls(), ClassicRender(reference)));
}

TEST(OptIn, ASecondRequestOnTheSameBlockIsExtendedAgain) {
  MemStorage first, second, reference;
  PutRich(first);
  PutRich(second);
  PutRich(reference);
  Driver driver(first, DriverOptions::Extended());
  const Calls once = ReadFields(driver);
  driver.UseStorage(second);
  // Opening the first document set the magic back to 0, so the request has to be made anew before
  // the next open. Without this line the second document would render classic, as in the test
  // above.
  driver.RequestExtended();
  EXPECT_TRUE(SameCalls(ReadFields(driver), once));
  // A fresh driver supplies the third result. Comparing only the two runs on the shared block
  // would miss a fault common to both.
  EXPECT_TRUE(SameCalls(once, Extended(reference)));
}

TEST(OptIn, AnExtendedDocumentEmitsItsFieldsAndEnds) {
  MemStorage storage;
  PutRich(storage);
  Driver driver(storage, DriverOptions::Extended());
  ReadFields(driver);
  EXPECT_EQ(driver.GetData().fieldState, VW_EXTENDED_FINISHED);
}

}  // namespace
}  // namespace extended_test
