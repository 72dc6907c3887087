// Recipients: storage order per role, SMTP before the stored address,
// recipients without name and address skipped, display strings without a
// recipient table, and a missing storage below the declared count.
#include "ext_message.h"

namespace extended_test {
namespace {

TEST(ExtendedRecipients, ToCcBccEachInStorageOrder) {
  MemStorage storage;
  PutNote(storage, Props().Counts(5, 0));
  PutRecipient(storage, 0, VW_ROLE_CC, u"Cid", u"cid@x.org");
  PutRecipient(storage, 1, VW_ROLE_TO, u"Ann", u"ann@x.org");
  PutRecipient(storage, 2, VW_ROLE_BCC, u"", u"hidden@x.org");
  PutRecipient(storage, 3, VW_ROLE_TO, u"Bob", u"");
  PutRecipient(storage, 4, VW_ROLE_CC, u"Dee", u"/O=EX/CN=DEE");
  storage.Put(Str(0x39FE, 0x001F, Recip(4) + "/"), W(u"dee@x.org"));
  // The display strings are not used when the table is there.
  storage.Put(Str(0x0E04), W(u"Display To"));
  const Calls expected = FieldHeader(VW_LABEL_TO) + Party(VW_ROLE_TO, u"Ann", u"ann@x.org") +
                         Units(u"; ") + Party(VW_ROLE_TO, u"Bob", u"") + Calls{LineBreak()} +
                         FieldHeader(VW_LABEL_CC) + Party(VW_ROLE_CC, u"Cid", u"cid@x.org") +
                         Units(u"; ") + Party(VW_ROLE_CC, u"Dee", u"dee@x.org", VW_ADDRESS_SMTP) +
                         Calls{LineBreak()} + FieldHeader(VW_XLABEL_BCC) +
                         Party(VW_ROLE_BCC, u"", u"hidden@x.org") + Calls{LineBreak()};
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

TEST(ExtendedRecipients, ARecipientWithNeitherNameNorAddressIsSkipped) {
  MemStorage storage;
  PutNote(storage, Props().Counts(3, 0));
  PutRecipient(storage, 0, VW_ROLE_TO, u"", u"");
  // Blanks count as empty for both name and address. The two skipped recipients also leave no "; "
  // behind, so Ann directly follows the label.
  PutRecipient(storage, 1, VW_ROLE_TO, u"  ", u" ");
  PutRecipient(storage, 2, VW_ROLE_TO, u"Ann", u"");
  EXPECT_TRUE(
      SameCalls(Extended(storage),
                FieldHeader(VW_LABEL_TO) + Party(VW_ROLE_TO, u"Ann", u"") + Calls{LineBreak()}));
}

// Above the type MAPI keeps flags: a resent message's recipients (P1) and one
// already submitted keep their role.
TEST(ExtendedRecipients, TheTypesFlagBitsDoNotChangeTheRole) {
  MemStorage storage;
  PutNote(storage, Props().Counts(2, 0));
  // The role has to be taken from the low bits. Compared whole, 0x10000000 | VW_ROLE_TO equals no
  // role and Ann would vanish; the 0x80000000 of the next recipient also makes the value negative
  // if it is read as signed.
  PutRecipient(storage, 0, 0x10000000u | VW_ROLE_TO, u"Ann", u"");
  PutRecipient(storage, 1, 0x80000000u | VW_ROLE_CC, u"Bob", u"");
  EXPECT_TRUE(
      SameCalls(Extended(storage), FieldHeader(VW_LABEL_TO) + Party(VW_ROLE_TO, u"Ann", u"") +
                                       Calls{LineBreak()} + FieldHeader(VW_LABEL_CC) +
                                       Party(VW_ROLE_CC, u"Bob", u"") + Calls{LineBreak()}));
}

TEST(ExtendedRecipients, OnlyEmptyRecipientsGiveNoLine) {
  MemStorage storage;
  PutNote(storage, Props().Counts(1, 0));
  PutRecipient(storage, 0, VW_ROLE_CC, u"", u"");
  // Not even the Cc label or a line break may appear, so the label can be emitted only once a
  // recipient worth showing has been found.
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{}));
}

TEST(ExtendedRecipients, WithoutATableTheDisplayStrings) {
  MemStorage storage;
  PutNote(storage);
  // The display string passes through as one piece of text: "Ann; Bob" is expected as a plain
  // field value and is not split into two parties. The Cc string is 8-bit and the others wide, so
  // both encodings are covered.
  storage.Put(Str(0x0E04), W(u"Ann; Bob"));
  storage.Put(Str(0x0E03, 0x001E), A("Cid"));
  storage.Put(Str(0x0E02), W(u"Dee"));
  EXPECT_TRUE(SameCalls(Extended(storage), XField(VW_LABEL_TO, u"Ann; Bob") +
                                               XField(VW_LABEL_CC, u"Cid") +
                                               XField(VW_XLABEL_BCC, u"Dee")));
}

TEST(ExtendedRecipients, ATableFoundWithoutADeclaredCount) {
  MemStorage storage;
  PutNote(storage);  // the header declares no recipients
  PutRecipient(storage, 0, VW_ROLE_TO, u"Ann", u"");
  // A competing display string. The expected line holds Ann and not "Display", so a recipient
  // storage that exists outranks it even when the header counts none.
  storage.Put(Str(0x0E04), W(u"Display"));
  EXPECT_TRUE(
      SameCalls(Extended(storage),
                FieldHeader(VW_LABEL_TO) + Party(VW_ROLE_TO, u"Ann", u"") + Calls{LineBreak()}));
}

TEST(ExtendedRecipients, AMissingStorageBelowTheCountIsOneNoticeAndEndsTheTable) {
  MemStorage storage;
  PutNote(storage, Props().Counts(4, 0));
  PutRecipient(storage, 0, VW_ROLE_TO, u"Ann", u"");
  PutRecipient(storage, 1, VW_ROLE_CC, u"Bob", u"");
  // 2 is missing; 3 is beyond the gap and never shown.
  PutRecipient(storage, 3, VW_ROLE_TO, u"Cid", u"");
  // The notice belongs inside the To line, after Ann and before the line break, because the search
  // for further To recipients runs into the gap at index 2. The Cc line still shows Bob from below
  // the gap and does not repeat the notice.
  const Calls expected = FieldHeader(VW_LABEL_TO) + Party(VW_ROLE_TO, u"Ann", u"") +
                         Calls{Notice(VW_NOTICE_RECIPIENT, 2), LineBreak()} +
                         FieldHeader(VW_LABEL_CC) + Party(VW_ROLE_CC, u"Bob", u"") +
                         Calls{LineBreak()};
  EXPECT_TRUE(SameCalls(Extended(storage), expected));
}

// The section walks the recipients once for their types, so that each line
// reads the property streams of its own recipients only: a stream is read
// twice, once for a type that no line shows (0x101 is not To). Beyond the
// recipients whose types the filter keeps, every line walks them all.
TEST(ExtendedRecipients, EachLineReadsItsOwnRecipientsOnly) {
  MemStorage storage;
  constexpr uint32_t kCount = 100;
  constexpr uint32_t kKept = 96;
  PutNote(storage, Props().Counts(kCount, 0));
  Calls to = FieldHeader(VW_LABEL_TO), cc = FieldHeader(VW_LABEL_CC);
  for (uint32_t id = 0; id < kCount; ++id) {
    const uint32_t type = id == 5 ? 0x101u : id % 3 == 0 ? VW_ROLE_TO : VW_ROLE_CC;
    std::u16string name = u"R";
    for (const char digit : std::to_string(id)) name += static_cast<char16_t>(digit);
    PutRecipient(storage, id, type, name, u"");
    if (type == 0x101u) continue;
    Calls &line = type == VW_ROLE_TO ? to : cc;
    if (line.size() > FieldHeader(VW_LABEL_TO).size()) line = line + Units(u"; ");
    line = line + Party(type, name, u"");
  }
  EXPECT_TRUE(SameCalls(Extended(storage), to + Calls{LineBreak()} + cc + Calls{LineBreak()}));
  for (uint32_t id = 0; id < kCount; ++id) {
    const int expected = id >= kKept ? 3 : id == 5 ? 1 : 2;
    EXPECT_EQ(storage.opens(Recip(id) + "/" + kProps), expected) << "recipient " << id;
  }
}

TEST(ExtendedRecipients, ADamagedFirstStorageIsANoticeAndNoLine) {
  MemStorage storage;
  PutNote(storage, Props().Counts(2, 0));
  // The storage exists but cannot be read as a recipient, which ends the table just as a missing
  // one does. Bob at index 1 is therefore not shown, and with no recipient before the damage there
  // is neither label nor line break.
  storage.PutStorage(Recip(0));  // no property stream
  PutRecipient(storage, 1, VW_ROLE_TO, u"Bob", u"");
  EXPECT_TRUE(SameCalls(Extended(storage), Calls{Notice(VW_NOTICE_RECIPIENT, 0)}));
}

}  // namespace
}  // namespace extended_test
