// People, dates and the message's own headers: a party's address by the
// order of its sources and its kind, the Reply-To line from one-off entry
// ids, categories from "Keywords", created and modified times, days for
// birthdays and all-day events, and the structures a host decodes.
#include "ext_message.h"

namespace extended_test {
namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
// Zone offsets below are given in minutes, hence a unit of its own: 13 hours are 13 * 60 of these.
constexpr uint64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr uint64_t kTo1970 = 11644473600ull * kTicksPerSecond;
constexpr uint64_t kDay = 86400ull * kTicksPerSecond;
const uint64_t kMonday = kTo1970 + 1704672000ull * kTicksPerSecond;     // 2024-01-08
// 946684800 s is exactly 10957 days, so this too is midnight UTC, and adding or taking off a
// zone's hours gives local midnights.
const uint64_t kMillennium = kTo1970 + 946684800ull * kTicksPerSecond;  // 2000-01-01

// Builds the tag of a fixed-size property from its id and type. The id is widened first, since ids
// of named properties have their top bit set and would overflow a signed int when shifted.
uint32_t Tag(uint16_t id, uint16_t type) { return static_cast<uint32_t>(id) << 16 | type; }

// Where a party keeps its address: the sender's ids or a recipient's.
struct PartyIds {
  // The order matters because the two constants below are filled by position. The address comes
  // before its type although its id is the higher one in both tables (0x0C1F and 0x0C1E, 0x3003
  // and 0x3002); all five are plain integers, so a swap would still compile.
  uint16_t name, smtp, address, addressType, entryId;
};
constexpr PartyIds kSender{0x0C1A, 0x5D01, 0x0C1F, 0x0C1E, 0x0C19};
constexpr PartyIds kRecipient{0x3001, 0x39FE, 0x3003, 0x3002, 0x0FFF};

// One set of stored properties with the address expected from it. An empty string means that the
// property is not stored at all, not that it is stored empty.
struct AddressCase {
  const char *name;
  std::u16string smtp, stored, storedType;
  std::string entryId;  // binary, "" for none
  std::u16string shown;
  // One of the VW_ADDRESS_ values, expected on the address span. It tells an SMTP address from an
  // Exchange one, one of another type and one stored without a type.
  uint32_t kind;
  bool x500;  // the stored address named as the party's X.500 one
};

class ExtendedAddress : public ::testing::TestWithParam<AddressCase> {};

// Each case as the sender and as a recipient.
TEST_P(ExtendedAddress, OfSenderAndRecipient) {
  const AddressCase &c = GetParam();
  for (const bool recipient : {false, true}) {
    const PartyIds &ids = recipient ? kRecipient : kSender;
    // The path in front of the stream names: a recipient's properties lie in its own storage, the
    // sender's at the top of the message.
    const std::string base = recipient ? Recip(0) + "/" : "";
    MemStorage storage;
    // The count must match what is stored. A declared recipient without a storage would add a
    // notice to the sender's case.
    PutNote(storage, Props().Counts(recipient ? 1 : 0, 0));
    // A recipient's storage needs a property stream of its own to be readable, and its type gives
    // the role. The argument 8 is the length of the header of such a stream, which is shorter than
    // the message's.
    if (recipient) storage.Put(base + kProps, Props(8).Value(kTagRecipientType, VW_ROLE_TO));
    storage.Put(Str(ids.name, 0x001F, base), W(u"Ann"));
    if (!c.smtp.empty()) storage.Put(Str(ids.smtp, 0x001F, base), W(c.smtp));
    if (!c.stored.empty()) storage.Put(Str(ids.address, 0x001F, base), W(c.stored));
    if (!c.storedType.empty()) storage.Put(Str(ids.addressType, 0x001F, base), W(c.storedType));
    if (!c.entryId.empty()) storage.Put(Str(ids.entryId, 0x0102, base), c.entryId);
    const uint32_t role = recipient ? VW_ROLE_TO : VW_ROLE_FROM;
    // The name and the address are spans of their own, while the brackets around the address are
    // plain units between them.
    Calls inner = Span(VW_SPAN_NAME, 0, Units(u"Ann")) + Units(u" <") +
                  Span(VW_SPAN_ADDRESS, c.kind, Units(c.shown)) + Units(u">");
    // The X.500 part comes inside the party span, after the closing bracket. Its size is that of
    // the stream in bytes, with the terminator: the 35 units of kX500 give 36 * 2 = 72.
    if (c.x500) {
      inner += Calls{Part(VW_PART_X500, VW_PART_WIDE, 0, static_cast<uint32_t>(W(c.stored).size()),
                          Str(ids.address, 0x001F, base))};
    }
    const Calls expected = FieldHeader(recipient ? VW_LABEL_TO : VW_XLABEL_FROM) +
                           Span(VW_SPAN_PARTY, role, inner) + Calls{LineBreak()};
    EXPECT_TRUE(SameCalls(Extended(storage), expected)) << (recipient ? "recipient" : "sender");
  }
}

// The Exchange address used as the stored address in most cases. Where it is itself the address
// shown, no X.500 part is expected, since that would name it twice.
const std::u16string kX500 = u"/O=EX/OU=FIRST/CN=RECIPIENTS/CN=ANN";
// A wide one-off entry id, whole and well formed. The damaged cases below are cut from it: its
// header is 24 bytes, 4 of flags, 16 of provider id and 4 of version and flags, so substr(20)
// keeps what follows the provider id and substr(0, 23) ends one byte inside the header.
const std::string kAnnOneOff = OneOff(u"Ann Smith", u"SMTP", u"ann@x.org");

// The cases follow the order of the sources: the SMTP property, then a one-off entry id of type
// SMTP in any case, then the stored address with its type. The first case gives the entry id a
// different address, so using the wrong source would show. The X.500 part is expected where an
// SMTP address is shown for a party stored as EX. An entry id that is cut, blank, too long or of
// another provider or type is passed over without a notice, and the stored address is shown.
INSTANTIATE_TEST_SUITE_P(
    Sources, ExtendedAddress,
    ::testing::Values(
        AddressCase{"TheSmtpPropertyFirst", u"ann@x.org", kX500, u"EX",
                    OneOff(u"Ann", u"SMTP", u"other@x.org"), u"ann@x.org", VW_ADDRESS_SMTP, true},
        AddressCase{"ThenTheOneOffEntryId", u"", kX500, u"EX", kAnnOneOff, u"ann@x.org",
                    VW_ADDRESS_SMTP, true},
        AddressCase{"AnEightBitOneOffOfLowerCaseType", u"", u"", u"",
                    OneOff(u"Ann", u"smtp", u"ann@x.org", false), u"ann@x.org", VW_ADDRESS_SMTP,
                    false},
        AddressCase{"AOneOffOfAnotherTypeIsNoSmtpAddress", u"", kX500, u"EX",
                    OneOff(u"Ann", u"EX", kX500), kX500, VW_ADDRESS_EX, false},
        AddressCase{"ExchangeOnly", u"", kX500, u"EX", "", kX500, VW_ADDRESS_EX, false},
        AddressCase{"StoredSmtp", u"", u"ann@x.org", u"SMTP", "", u"ann@x.org", VW_ADDRESS_SMTP,
                    false},
        AddressCase{"StoredOfAnotherType", u"", u"+1 555 0100", u"FAX", "", u"+1 555 0100",
                    VW_ADDRESS_OTHER, false},
        AddressCase{"StoredWithoutAType", u"", u"ann@x.org", u"", "", u"ann@x.org",
                    VW_ADDRESS_STORED, false},
        AddressCase{"SmtpOfAPartyThatIsNoExchangeOne", u"ann@x.org", u"ann@x.org", u"SMTP", "",
                    u"ann@x.org", VW_ADDRESS_SMTP, false},
        // Damaged one-off entry ids give no address: the stored one is shown.
        AddressCase{"AnotherProvidersEntryId", u"", kX500, u"EX",
                    std::string(4, '\0') + std::string(16, '\x11') + kAnnOneOff.substr(20), kX500,
                    VW_ADDRESS_EX, false},
        AddressCase{"AnAddressWithoutItsTerminator", u"", kX500, u"EX",
                    kAnnOneOff.substr(0, kAnnOneOff.size() - 2), kX500, VW_ADDRESS_EX, false},
        AddressCase{"AnOddCut", u"", kX500, u"EX", kAnnOneOff.substr(0, kAnnOneOff.size() - 1),
                    kX500, VW_ADDRESS_EX, false},
        AddressCase{"ShorterThanItsHeader", u"", kX500, u"EX", kAnnOneOff.substr(0, 23), kX500,
                    VW_ADDRESS_EX, false},
        AddressCase{"AnEmptyAddress", u"", kX500, u"EX", OneOff(u"Ann", u"SMTP", u"  "), kX500,
                    VW_ADDRESS_EX, false},
        AddressCase{"LongerThanAnyEntryId", u"", kX500, u"EX",
                    OneOff(u"Ann", u"SMTP", u"ann@x.org") + std::string(2048, 'x'), kX500,
                    VW_ADDRESS_EX, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A name that is its address, unit for unit, is written once: the address
// span inside the name span. A name that differs in case, is quoted or is
// beyond ASCII stays a name of its own.
struct SameCase {
  // The name and address are given twice: as the bytes of their streams, whose width and
  // terminator vary by case, and as the text expected from them.
  const char *name;
  std::string storedName;  // the name's stream, wide or 8-bit as built
  uint16_t nameType;
  std::string storedAddress;  // 0x39FE's stream
  uint16_t addressType;
  // True when name and address are expected as one text. The expected calls then use address16
  // alone, which is why name16 is empty in those cases.
  bool once;
  std::u16string name16, address16;  // as shown
};

class NameThatIsItsAddress : public ::testing::TestWithParam<SameCase> {};

TEST_P(NameThatIsItsAddress, IsWrittenOnce) {
  const SameCase &c = GetParam();
  MemStorage storage;
  PutNote(storage, Props().Counts(1, 0));
  const std::string base = Recip(0) + "/";
  // No entry id and no stored address are put, so 0x39FE is the one source of the address.
  storage.Put(base + kProps, Props(8).Value(kTagRecipientType, VW_ROLE_TO));
  storage.Put(Str(0x3001, c.nameType, base), c.storedName);
  storage.Put(Str(0x39FE, c.addressType, base), c.storedAddress);
  // Written once, the address span lies inside the name span and there are no brackets. Otherwise
  // the usual form with both texts is expected, even where they are equal but beyond ASCII or too
  // long to be compared.
  const Calls party =
      c.once
          ? Span(VW_SPAN_PARTY, VW_ROLE_TO,
                 Span(VW_SPAN_NAME, 0, Span(VW_SPAN_ADDRESS, VW_ADDRESS_SMTP, Units(c.address16))))
          : Party(VW_ROLE_TO, c.name16, c.address16, VW_ADDRESS_SMTP);
  EXPECT_TRUE(SameCalls(Extended(storage), FieldHeader(VW_LABEL_TO) + party + Calls{LineBreak()}));
}

// Equality is of the text, not of the bytes: an 8-bit name matches a wide address, and a missing
// terminator makes no difference (9 units are 18 bytes, so substr(0, 18) drops just that). The
// longer name has the whole address as its beginning, so a comparison that stopped at the
// address's end would take them as equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameThatIsItsAddress,
    ::testing::Values(SameCase{"Wide", W(u"ann@x.org"), 0x001F, W(u"ann@x.org"), 0x001F, true, u"",
                               u"ann@x.org"},
                      SameCase{"EightBitNameWideAddress", A("ann@x.org"), 0x001E, W(u"ann@x.org"),
                               0x001F, true, u"", u"ann@x.org"},
                      SameCase{"WithoutTerminators", "ann@x.org", 0x001E,
                               W(u"ann@x.org").substr(0, 18), 0x001F, true, u"", u"ann@x.org"},
                      SameCase{"AnotherCase", W(u"Ann@X.org"), 0x001F, W(u"ann@x.org"), 0x001F,
                               false, u"Ann@X.org", u"ann@x.org"},
                      SameCase{"Quoted", W(u"'ann@x.org'"), 0x001F, W(u"ann@x.org"), 0x001F, false,
                               u"'ann@x.org'", u"ann@x.org"},
                      SameCase{"ALongerName", W(u"ann@x.org2"), 0x001F, W(u"ann@x.org"), 0x001F,
                               false, u"ann@x.org2", u"ann@x.org"},
                      SameCase{"BeyondAscii", W(u"\u00e5@x.org"), 0x001F, W(u"\u00e5@x.org"),
                               0x001F, false, u"\u00e5@x.org", u"\u00e5@x.org"},
                      // Longer than the half of the buffer each is read into: two.
                      SameCase{"LongerThanAnyAddress", W(std::u16string(600, u'a')), 0x001F,
                               W(std::u16string(600, u'a')), 0x001F, false,
                               std::u16string(600, u'a'), std::u16string(600, u'a')}),
    [](const auto &info) { return std::string(info.param.name); });

// The address inside a one-off entry id is compared as the name's own.
TEST(NameThatIsItsAddress, InAOneOffEntryId) {
  // Runs once with a name equal to the address and once with one more character at its end, which
  // must be enough to keep the two apart.
  for (const bool same : {true, false}) {
    MemStorage storage;
    PutNote(storage, Props().Counts(1, 0));
    const std::string base = Recip(0) + "/";
    storage.Put(base + kProps, Props(8).Value(kTagRecipientType, VW_ROLE_TO));
    storage.Put(Str(0x3001, 0x001E, base), A(same ? "ann@x.org" : "ann@x.org."));
    // Without 0x39FE the address comes from this entry id. The last argument makes it an 8-bit
    // one, unlike the wide entry ids built without it.
    storage.Put(Str(0x0FFF, 0x0102, base), OneOff(u"Ann", u"SMTP", u"ann@x.org", false));
    const Calls party =
        same ? Span(VW_SPAN_PARTY, VW_ROLE_TO,
                    Span(VW_SPAN_NAME, 0,
                         Span(VW_SPAN_ADDRESS, VW_ADDRESS_SMTP, Units(u"ann@x.org"))))
             : Party(VW_ROLE_TO, u"ann@x.org.", u"ann@x.org", VW_ADDRESS_SMTP);
    EXPECT_TRUE(SameCalls(Extended(storage), FieldHeader(VW_LABEL_TO) + party + Calls{LineBreak()}))
        << same;
  }
}

TEST(NameThatIsItsAddress, InAReplyToEntry) {
  MemStorage storage;
  PutNote(storage);
  // Two entries with the same address, the first 8-bit and the second wide. The names differ in
  // the case of one letter, so the first party is written once and the second with name and
  // address.
  storage.Put(Str(0x004F, 0x0102),
              FlatEntryList({OneOff(u"bob@x.org", u"SMTP", u"bob@x.org", false),
                             OneOff(u"Bob@x.org", u"SMTP", u"bob@x.org")}));
  const Calls expected =
      FieldHeader(VW_XLABEL_REPLY_TO) +
      Span(VW_SPAN_PARTY, VW_ROLE_REPLY_TO,
           Span(VW_SPAN_NAME, 0, Span(VW_SPAN_ADDRESS, VW_ADDRESS_SMTP, Units(u"bob@x.org")))) +
      Units(u"; ") + Party(VW_ROLE_REPLY_TO, u"Bob@x.org", u"bob@x.org", VW_ADDRESS_SMTP) +
      Calls{LineBreak()};
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// Reply-To: the one-off entries of 0x004F as parties, else the names of
// 0x0050 as stored; a damaged list is told and gives the names.
struct ReplyToCase {
  const char *name;
  std::string entries;   // 0x004F, "" for none
  std::u16string names;  // 0x0050
  // All the calls expected, with a notice where the list is damaged, so that a case also fails on
  // a notice too many.
  Calls expected;
};

class ExtendedReplyTo : public ::testing::TestWithParam<ReplyToCase> {};

TEST_P(ExtendedReplyTo, Line) {
  MemStorage storage;
  PutNote(storage);
  // An empty string leaves the property out. Storing an empty list instead would test a damaged
  // one, as a list starts with its counts.
  if (!GetParam().entries.empty()) storage.Put(Str(0x004F, 0x0102), GetParam().entries);
  if (!GetParam().names.empty()) storage.Put(Str(0x0050), W(GetParam().names));
  EXPECT_TRUE(SameCalls(Extended(storage), GetParam().expected));
}

// The names as one plain field, without party or name spans, since 0x0050 is a single string and
// is not split at its semicolon.
const Calls kNamesLine = XField(VW_XLABEL_REPLY_TO, u"Ann Smith; Bob");
// The notice comes before the line made from the names. This constant uses kNamesLine and must
// stay below it: objects in one file are initialised in the order of their definition.
const Calls kDamaged = Calls{Notice(VW_NOTICE_REPLY_TO, 0)} + kNamesLine;
const std::string kBobOneOff = OneOff(u"Bob", u"SMTP", u"bob@x.org", false);

// A list starts with 4 bytes of entry count and 4 of size, then each entry follows its own length.
// The damaged cases break these in turn: a count of 3 over one entry, an entry length of 4000, a
// stream ending after 20 bytes, one of 5 bytes that cannot hold the counts, and a list too long to
// be read. An entry that is merely no one-off is not damage: it is left out without a notice, and
// if no other remains the names are used.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExtendedReplyTo,
    ::testing::Values(
        ReplyToCase{"TwoOneOffs", FlatEntryList({kAnnOneOff, kBobOneOff}), u"Ann Smith; Bob",
                    FieldHeader(VW_XLABEL_REPLY_TO) +
                        Party(VW_ROLE_REPLY_TO, u"Ann Smith", u"ann@x.org", VW_ADDRESS_SMTP) +
                        Units(u"; ") +
                        Party(VW_ROLE_REPLY_TO, u"Bob", u"bob@x.org", VW_ADDRESS_SMTP) +
                        Calls{LineBreak()}},
        ReplyToCase{"AnAddressOnly", FlatEntryList({OneOff(u"", u"SMTP", u"ann@x.org")}), u"",
                    FieldHeader(VW_XLABEL_REPLY_TO) +
                        Party(VW_ROLE_REPLY_TO, u"", u"ann@x.org", VW_ADDRESS_SMTP) +
                        Calls{LineBreak()}},
        ReplyToCase{"AnEntryThatIsNoOneOffIsLeftOut",
                    FlatEntryList({std::string(28, '\x05'), kBobOneOff}), u"Ann Smith; Bob",
                    FieldHeader(VW_XLABEL_REPLY_TO) +
                        Party(VW_ROLE_REPLY_TO, u"Bob", u"bob@x.org", VW_ADDRESS_SMTP) +
                        Calls{LineBreak()}},
        ReplyToCase{"NamesOnly", "", u"Ann Smith; Bob", kNamesLine},
        ReplyToCase{"NoOneOffAmongTheEntries", FlatEntryList({std::string(28, '\x05')}),
                    u"Ann Smith; Bob", kNamesLine},
        ReplyToCase{"Nothing", "", u"", Calls{}},
        ReplyToCase{"MoreEntriesCountedThanStored",
                    testhost::U32(3) + FlatEntryList({kAnnOneOff}).substr(4), u"Ann Smith; Bob",
                    kDamaged},
        ReplyToCase{"AnEntryLongerThanTheList",
                    FlatEntryList({kAnnOneOff}).substr(0, 8) + testhost::U32(4000) + kAnnOneOff,
                    u"Ann Smith; Bob", kDamaged},
        ReplyToCase{"EntriesLongerThanTheStream", FlatEntryList({kAnnOneOff}).substr(0, 20),
                    u"Ann Smith; Bob", kDamaged},
        ReplyToCase{"ShorterThanItsCounts", std::string(5, '\x01'), u"Ann Smith; Bob", kDamaged},
        ReplyToCase{"LongerThanAnyList", FlatEntryList({kAnnOneOff + std::string(2100, 'x')}),
                    u"Ann Smith; Bob", kDamaged}),
    [](const auto &info) { return std::string(info.param.name); });

// Categories: the values of "Keywords", a string name of PS_PUBLIC_STRINGS
// (its own index 2, or its GUID in the stream), and of no other property.
struct CategoriesCase {
  const char *name;
  // When true, the set is found through the GUID stream like any other; when false, through its
  // reserved index, which needs no GUID there.
  bool guidInStream;     // PS_PUBLIC_STRINGS by its GUID rather than index 2
  std::u16string named;  // the string name
  uint16_t type;         // 101F or 101E
  bool shown;
};

class ExtendedCategories : public ::testing::TestWithParam<CategoriesCase> {};

TEST_P(ExtendedCategories, FromKeywords) {
  const CategoriesCase &c = GetParam();
  MemStorage storage;
  NamedMap map;
  map.AddSet(NamedMap::kCommon);
  // Index 2 is reserved for this set. The sets in the GUID stream are counted from 3.
  uint16_t set = 2;
  if (c.guidInStream) {
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    map.guids() +=
        std::string("\x29\x03\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    // The index of the GUID just added: with the common set before it the stream is 32 bytes, so
    // this is 3 + 2 - 1 = 4.
    set = static_cast<uint16_t>(3 + map.guids().size() / 16 - 1);
  }
  // Has to be the first entry of the map, as the tag 0x8000 is written out below for its values.
  map.AddString(2, u"ExtractLanguage");  // Exchange's entity data
  const uint16_t id = map.AddString(set, c.named);
  map.PutInto(storage);
  // The classic scan's list is the first multi-valued string listed.
  PutNote(storage, Props().Value(Tag(0x8000, 0x101F), 4));
  const bool wide = c.type == 0x101F;
  // Encodes a text in the width of the case. The narrowing cast loses nothing here, because the
  // texts are ASCII.
  const auto value = [wide](std::u16string_view text) {
    if (wide) return W(text);
    std::string bytes;
    for (const char16_t unit : text) bytes += static_cast<char>(unit);
    return A(bytes);
  };
  const std::string values = Str(id, c.type);
  // The stream under the property's own name holds the length of each value, 4 bytes apiece; the
  // values follow in numbered streams. For the wide cases the lengths are 8 for "Red" with its
  // terminator, 0, and 20 for "Blue team".
  storage.Put(values, testhost::U32(static_cast<uint32_t>(value(u"Red").size())) +
                          testhost::U32(0) +
                          testhost::U32(static_cast<uint32_t>(value(u"Blue team").size())));
  storage.Put(values + "-00000000", value(u"Red"));
  // An empty value between two others. The expected line is "Red, Blue team", so it must leave
  // neither a gap nor a second comma.
  storage.Put(values + "-00000001", value(u""));
  storage.Put(values + "-00000002", value(u"Blue team"));
  // The entity data, a multi-valued string of its own, is never shown.
  const std::string other = Str(0x8000, 0x101F);
  // 22 bytes are the 10 units of "EntityData" and the terminator. The values are sound, so the
  // name in the map is the one thing that keeps them from being shown as categories.
  storage.Put(other, testhost::U32(22));
  storage.Put(other + "-00000000", W(u"EntityData"));
  EXPECT_TRUE(SameCalls(Extended(storage),
                        c.shown ? XField(VW_LABEL_CATEGORIES, u"Red, Blue team") : Calls{}));
}

// The last two names check the comparison itself: one is a letter short, the other has the right
// length but differs in its last letter. Neither may pass for "Keywords", while another case of
// the letters may.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtendedCategories,
    ::testing::Values(CategoriesCase{"Wide", false, u"Keywords", 0x101F, true},
                      CategoriesCase{"EightBit", false, u"Keywords", 0x101E, true},
                      CategoriesCase{"BySetGuid", true, u"Keywords", 0x101F, true},
                      CategoriesCase{"AnyAsciiCase", false, u"KEYWORDS", 0x101F, true},
                      CategoriesCase{"AnotherName", false, u"Keyword", 0x101F, false},
                      CategoriesCase{"AnotherNameOfItsLength", false, u"Keywordz", 0x101F, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExtendedCategories, KeywordsOfAnotherSetAreNoCategories) {
  MemStorage storage;
  NamedMap map;
  const uint16_t common = map.AddSet(NamedMap::kCommon);
  const uint16_t id = map.AddString(common, u"Keywords");
  map.PutInto(storage);
  PutNote(storage);
  // The name is right and the value complete, 8 bytes for "Red" with its terminator; the set alone
  // is different, and no line is expected.
  storage.Put(Str(id, 0x101F), testhost::U32(8));
  storage.Put(Str(id, 0x101F) + "-00000000", W(u"Red"));
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{}));
}

// Created and modified: for every kind of item, after Received.
TEST(ExtendedTimes, CreatedAndModified) {
  for (const char *klass : {"IPM.Note", "IPM.Contact", "IPM.StickyNote"}) {
    MemStorage storage;
    // The times are listed as modified, created, received, the reverse of the expected lines. The
    // 90 seconds on the created time check the minutes and seconds, which give 00:01:30.
    PutNote(storage,
            Props()
                .Value(0x30080040u, kMonday + kDay)
                .Value(0x30070040u, kMonday + 90 * kTicksPerSecond)
                .Value(0x0E060040u, kMonday),
            klass);
    // A contact has no Received line although the time is stored. Comparing through string_view
    // compares the text and not the pointers.
    const bool contact = std::string_view(klass) == "IPM.Contact";
    const Calls expected =
        (contact ? Calls{} : XField(VW_XLABEL_RECEIVED, u"2024-01-08T00:00:00Z")) +
        XField(VW_XLABEL_CREATED, u"2024-01-08T00:01:30Z") +
        XField(VW_XLABEL_MODIFIED, u"2024-01-09T00:00:00Z");
    EXPECT_TRUE(SameCalls(Extended(storage), expected)) << klass;
  }
}

// A contact's birthday and anniversary are days: the local-date property
// where stored, else the UTC one as the day of its nearest midnight.
struct DayCase {
  const char *name;
  // Signed, so that -1 can mean not stored; 0 is a stored value, and the NoDate case needs that
  // difference.
  int64_t utc;    // 0x3A42 and 0x3A41, -1 for none
  int64_t local;  // PSETID_Address 0x80DE and 0x80DF, -1 for none
  const char16_t *shown;
};

class ExtendedContactDays : public ::testing::TestWithParam<DayCase> {};

TEST_P(ExtendedContactDays, Shown) {
  const DayCase &c = GetParam();
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kAddress);
  const uint16_t birthday = map.Add(set, 0x80DE);
  const uint16_t anniversary = map.Add(set, 0x80DF);
  map.PutInto(storage);
  Props props;
  // Birthday and anniversary get the same value, so one expected day checks both properties.
  if (c.utc >= 0) {
    props.Value(0x3A420040u, static_cast<uint64_t>(c.utc));
    props.Value(0x3A410040u, static_cast<uint64_t>(c.utc));
  }
  if (c.local >= 0) {
    props.Value(Tag(birthday, 0x0040), static_cast<uint64_t>(c.local));
    props.Value(Tag(anniversary, 0x0040), static_cast<uint64_t>(c.local));
  }
  PutNote(storage, props, "IPM.Contact");
  // Either both lines are expected or none; a date that stands for no date must not leave an empty
  // field behind.
  const Calls expected = c.shown == nullptr ? Calls{}
                                            : XField(VW_XLABEL_BIRTHDAY, c.shown) +
                                                  XField(VW_XLABEL_ANNIVERSARY, c.shown);
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// Midnight in a zone 9 hours ahead is 15:00 UTC on 1999-12-31. The nearest midnight is 9 hours
// later, which gives 2000-01-01; cutting off the time would give the day before.
const auto kJapanMidnight = static_cast<int64_t>(kMillennium - 9 * 60 * kTicksPerMinute);
// Midnight in a zone 5 hours behind is 05:00 UTC, and here the nearest midnight lies 5 hours back.
// Together the two need rounding in both directions.
const auto kNewYorkMidnight = static_cast<int64_t>(kMillennium + 5 * 60 * kTicksPerMinute);

// Where both dates are stored they differ by a day, so the result shows which one was used. A
// stored 0 and the date in the year 4501 both stand for no date and give no line.
INSTANTIATE_TEST_SUITE_P(
    Days, ExtendedContactDays,
    ::testing::Values(
        DayCase{"BornInJapan", kJapanMidnight, -1, u"2000-01-01"},
        DayCase{"BornInNewYork", kNewYorkMidnight, -1, u"2000-01-01"},
        DayCase{"TheLocalDateFirst", kJapanMidnight, static_cast<int64_t>(kMillennium + kDay),
                u"2000-01-02"},
        DayCase{"TheLocalDateAlone", -1, static_cast<int64_t>(kMillennium), u"2000-01-01"},
        DayCase{"NoDate", 0, -1, nullptr},
        DayCase{"TheYear4501MeansNone", static_cast<int64_t>(0x0CB34557A3DD4000), -1, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// An all-day event's start and end are days in its own zone: the time zone
// structure's bias (UTC = local + bias), else the nearest midnight; any other
// event's are times.
struct EventCase {
  const char *name;
  bool allDay;
  // INT32_MIN can mark the missing structure because no case needs it as a bias.
  int32_t bias;      // minutes; INT32_MIN for no zone structure
  // Used for a structure that is not well formed. It is replaced when `bias` is set, so a case
  // gives one or the other.
  std::string zone;  // the structure's bytes when not built from `bias`
  const char16_t *start, *end;
};

class ExtendedEventDays : public ::testing::TestWithParam<EventCase> {};

TEST_P(ExtendedEventDays, StartAndEnd) {
  const EventCase &c = GetParam();
  MemStorage storage;
  NamedMap map;
  const uint16_t set = map.AddSet(NamedMap::kAppointment);
  const uint16_t start = map.Add(set, 0x820D);
  const uint16_t end = map.Add(set, 0x820E);
  const uint16_t allDay = map.Add(set, 0x8215);
  const uint16_t zone = map.Add(set, 0x8233);
  map.PutInto(storage);
  // Local midnight of 8 and 9 January in a zone 13 hours east of UTC.
  const uint64_t tonga = 13 * 60 * kTicksPerMinute;
  PutNote(storage,
          Props()
              .Value(Tag(start, 0x0040), kMonday - tonga)
              .Value(Tag(end, 0x0040), kMonday + kDay - tonga)
              .Value(Tag(allDay, 0x000B), c.allDay ? 1 : 0),
          "IPM.Appointment");
  std::string bytes = c.zone;
  // The structure is 48 bytes and begins with the bias; the other 44 are zero. The cast keeps the
  // bits of a negative bias, so -780 is stored as 0xFFFFFCF4.
  if (c.bias != INT32_MIN)
    bytes = testhost::U32(static_cast<uint32_t>(c.bias)) + std::string(44, '\0');
  if (!bytes.empty()) storage.Put(Str(zone, 0x0102), bytes);
  const Calls calls = Extended(storage);
  Calls expected = XField(VW_XLABEL_START, c.start) + XField(VW_XLABEL_END, c.end);
  if (c.allDay) expected += XField(VW_XLABEL_ALL_DAY, u"Yes");
  // The stream is named as a part whenever it is stored, also for an event that is not all day and
  // for a structure too short to be used for the dates.
  if (!bytes.empty()) {
    expected += Calls{
        Part(VW_PART_TIME_ZONE, 0, 0, static_cast<uint32_t>(bytes.size()), Str(zone, 0x0102))};
  }
  EXPECT_TRUE(SameCalls(calls, expected));
}

// With a bias of -780, local time is 11:00 UTC plus 13 hours, midnight of 8 January. Without a
// usable zone 11:00 is nearer to the midnight before it, 11 hours against 13, so both days come
// out one earlier. A bias of 900 minutes is treated like a missing zone. The event that is not all
// day keeps its UTC times, whatever its zone.
INSTANTIATE_TEST_SUITE_P(
    Events, ExtendedEventDays,
    ::testing::Values(
        EventCase{"InItsZone", true, -780, "", u"2024-01-08", u"2024-01-09"},
        // Without its zone the nearest midnight is half a day off.
        EventCase{"WithoutAZoneTheNearestMidnight", true, INT32_MIN, "", u"2024-01-07",
                  u"2024-01-08"},
        EventCase{"AZoneCutShortIsNone", true, INT32_MIN, "\x0C\xFD", u"2024-01-07", u"2024-01-08"},
        EventCase{"AnImpossibleBiasIsNone", true, 15 * 60, "", u"2024-01-07", u"2024-01-08"},
        EventCase{"NotAllDay", false, -780, "", u"2024-01-07T11:00:00Z", u"2024-01-08T11:00:00Z"}),
    [](const auto &info) { return std::string(info.param.name); });

// The structures a host decodes, each named by a part record after the
// bodies', in this order; a string one with its width.
TEST(ExtendedStructureParts, EachStoredOneNamed) {
  MemStorage storage;
  NamedMap map;
  // The properties come from two sets, so a long id looked up in the wrong one would leave its
  // part out.
  const uint16_t appointment = map.AddSet(NamedMap::kAppointment);
  const uint16_t common = map.AddSet(NamedMap::kCommon);
  const uint16_t recurrence = map.Add(appointment, 0x8216);
  const uint16_t zone = map.Add(appointment, 0x8233);
  const uint16_t zoneText = map.Add(appointment, 0x8234);
  const uint16_t zoneStart = map.Add(appointment, 0x825E);
  const uint16_t zoneEnd = map.Add(appointment, 0x825F);
  const uint16_t verbs = map.Add(common, 0x8520);
  const uint16_t response = map.Add(common, 0x8524);
  map.PutInto(storage);
  PutNote(storage, Props(), "IPM.Appointment");
  // A fixed property, not a named one, and an 8-bit string: its part carries code page 1252 and a
  // size of 12, the 11 characters and the terminator.
  storage.Put(Str(0x1039, 0x001E), A("<a@x> <b@x>"));
  // The fill bytes of the binary streams form no valid structure. The parts are expected all the
  // same, because they give the stream's path and size and not its content.
  storage.Put(Str(recurrence, 0x0102), std::string(84, '\x04'));
  storage.Put(Str(zone, 0x0102), std::string(48, '\0'));
  storage.Put(Str(zoneText), W(u"(UTC+01:00) Amsterdam"));
  storage.Put(Str(zoneStart, 0x0102), std::string(40, '\x02'));
  // One byte longer than the start's stream, so that the two parts cannot be exchanged unnoticed.
  storage.Put(Str(zoneEnd, 0x0102), std::string(41, '\x02'));
  storage.Put(Str(verbs, 0x0102), std::string(30, '\x01'));
  storage.Put(Str(response), W(u"Yes"));
  // Sizes are in bytes, with the terminator for strings: the 21 units of the zone's text give 44,
  // and "Yes" gives 8. The wide strings carry VW_PART_WIDE and a code page of 0. No field lines
  // are expected, as none of these properties has one.
  const Calls expected{
      Part(VW_PART_REFERENCES, 0, 1252, 12, Str(0x1039, 0x001E)),
      Part(VW_PART_RECURRENCE, 0, 0, 84, Str(recurrence, 0x0102)),
      Part(VW_PART_TIME_ZONE, 0, 0, 48, Str(zone, 0x0102)),
      Part(VW_PART_TIME_ZONE_TEXT, VW_PART_WIDE, 0, 44, Str(zoneText)),
      Part(VW_PART_ZONE_START, 0, 0, 40, Str(zoneStart, 0x0102)),
      Part(VW_PART_ZONE_END, 0, 0, 41, Str(zoneEnd, 0x0102)),
      Part(VW_PART_VERBS, 0, 0, 30, Str(verbs, 0x0102)),
      Part(VW_PART_VERB_RESPONSE, VW_PART_WIDE, 0, 8, Str(response)),
  };
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

}  // namespace
}  // namespace extended_test
