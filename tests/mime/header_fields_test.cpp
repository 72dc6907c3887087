#include "mime/header_fields.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace msgview::mime {
namespace {

using Mailboxes = std::vector<std::pair<std::string, std::string>>;

TEST(DecodeHeaderText, EncodedWordsInTheirCharsets) {
  struct Row {
    std::string stored, expected;
  };
  const std::vector<Row> rows = {
      {"plain text", "plain text"},
      {"=?utf-8?q?caf=C3=A9_au?= lait", "caf\xC3\xA9 au lait"},
      {"=?UTF-8?B?w6l0w6k=?=", "\xC3\xA9t\xC3\xA9"},
      // The white space between two encoded words goes, other text stays.
      {"=?utf-8?q?a?=  \t=?utf-8?q?b?= c =?utf-8?q?d?=", "ab c d"},
      {"=?iso-8859-1?q?M=FCller?=", "M\xC3\xBCller"},
      {"=?windows-1251?b?z/Do4uXy?=", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"=?iso-2022-jp?b?GyRCRnxLXDhsGyhC?=", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"=?shift_jis?b?k/qWe4zq?=", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      // A language after the charset (RFC 2231).
      {"=?us-ascii*en?q?Hi?=", "Hi"},
      // What does not decode stays as it is.
      {"=?x-unknown?q?a?=", "=?x-unknown?q?a?="},
      {"=?utf-8?x?a?=", "=?utf-8?x?a?="},
      {"=?utf-8?q?bad=ZZ?=", "=?utf-8?q?bad=ZZ?="},
      {"=?utf-8?b?!!!?=", "=?utf-8?b?!!!?="},
      {"=?utf-8?q?a", "=?utf-8?q?a"},
      // Controls, also encoded ones, are spaces; bytes that are not UTF-8
      // are Windows-1252.
      {"=?utf-8?q?a=0Db=00c?=", "a b c"},
      {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      // DEL is a control too; a '=' that begins no encoded word is text.
      {"a\x7F-b = c", "a -b = c"},
  };
  for (const Row &row : rows) EXPECT_EQ(DecodeHeaderText(row.stored), row.expected) << row.stored;
}

TEST(HeaderFields, UnfoldedDecodedInOrder) {
  bool cut = true;
  const std::vector<HeaderField> fields = HeaderFields(
      "Received: from a\r\n\tby b;\r\n Tue, 1 Jan 2019\r\n"
      "Subject: =?utf-8?q?caf=C3=A9?=\n"
      "not a header line\n continued\n"
      " continuation of nothing? no: of the line left out\r"
      "X-Empty:\r\n"
      "X-Nul: a\0b\r\n"
      "X-Nuls: 0123456789abcdef\0ghijklmnopqrstuvwxyz\0\rX-After: z\r\n"
      "\r\n"
      "Body: not a header\r\n"s,
      &cut);
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[0].name, "Received");
  // Controls, tabs too, are spaces.
  EXPECT_EQ(fields[0].value, "from a by b; Tue, 1 Jan 2019");
  EXPECT_EQ(fields[1].name, "Subject");
  EXPECT_EQ(fields[1].value, "caf\xC3\xA9");
  EXPECT_EQ(fields[1].unfolded, "=?utf-8?q?caf=C3=A9?=");
  EXPECT_EQ(fields[2].name, "X-Empty");
  EXPECT_EQ(fields[2].value, "");
  EXPECT_EQ(fields[3].value, "ab");
  EXPECT_EQ(fields[4].value, "0123456789abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(fields[5].name, "X-After");
  EXPECT_EQ(fields[5].value, "z");
  EXPECT_FALSE(cut);
}

TEST(HeaderFields, BoundedInCountAndSize) {
  std::string many;
  for (std::size_t i = 0; i < kMaxHeaderFields + 10; ++i)
    many += "X-N: " + std::to_string(i) + "\n";
  bool cut = false;
  EXPECT_EQ(HeaderFields(many, &cut).size(), kMaxHeaderFields);
  EXPECT_TRUE(cut);

  // A long value is cut at a character.
  const std::string big = "X-Big: " + std::string(kMaxHeaderValue - 1, 'a') + "\xC3\xA9\xC3\xA9\n";
  const std::vector<HeaderField> one = HeaderFields(big, &cut);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].value, std::string(kMaxHeaderValue - 1, 'a'));
  EXPECT_TRUE(cut);

  // The values add up to at most the total, then the rest is left out.
  std::string large;
  for (int i = 0; i < 40; ++i) large += "X-L: " + std::string(kMaxHeaderValue - 10, 'b') + "\n";
  const std::vector<HeaderField> some = HeaderFields(large, &cut);
  std::size_t total = 0;
  for (const HeaderField &f : some) total += f.value.size() + f.unfolded.size();
  EXPECT_LT(some.size(), 40u);
  EXPECT_LE(total, kMaxHeaderBytes + 2 * kMaxHeaderValue);
  EXPECT_TRUE(cut);
}

TEST(HeaderMailboxes, NamesAddressesGroupsComments) {
  EXPECT_EQ(HeaderMailboxes("Ann Smith <ann@x.org>, bob@x.org"),
            (Mailboxes{{"Ann Smith", "ann@x.org"}, {"", "bob@x.org"}}));
  EXPECT_EQ(HeaderMailboxes("\"Smith, Ann\" <ann@x.org>;"),
            (Mailboxes{{"Smith, Ann", "ann@x.org"}}));
  EXPECT_EQ(HeaderMailboxes("team: a@x.org, \"B \\\"q\\\"\" <b@x.org>;, c@x.org (Carol (c))"),
            (Mailboxes{{"", "a@x.org"}, {"B \"q\"", "b@x.org"}, {"", "c@x.org"}}));
  // An encoded name is decoded after the list is split: its comma stays.
  EXPECT_EQ(HeaderMailboxes("=?utf-8?q?Smith=2C_Ann?= <ann@x.org>, bob@x.org"),
            (Mailboxes{{"Smith, Ann", "ann@x.org"}, {"", "bob@x.org"}}));
  // A bracket is no part of an encoded word: the last address is the one.
  EXPECT_EQ(HeaderMailboxes("=?utf-8?q?Smith=2C_Ann_<x@evil>?= <ann@x.org>"),
            (Mailboxes{{"Smith, Ann", "ann@x.org"}}));
  EXPECT_EQ(HeaderMailboxes("  Ann \t  Smith   <ann@x.org>"),
            (Mailboxes{{"Ann Smith", "ann@x.org"}}));
  EXPECT_EQ(HeaderMailboxes(""), Mailboxes{});
  EXPECT_EQ(HeaderMailboxes("<a@b"), (Mailboxes{{"", "a@b"}}));
  EXPECT_EQ(HeaderMailboxes(std::string(100000, '(')), Mailboxes{});
}

TEST(AddressFromHeaders, TheSamePersonByNameOrExchangeAddress) {
  const std::vector<HeaderField> fields = HeaderFields(
      "From: Joe Bloggs <joe@example.com>\n"
      "To: 'Ann Smith' <ann@example.com>, Carl <IMCEAEX-_O=ORG_CN=CARL@example.com>\n"
      "Cc: Dup <d1@example.com>, dup <d2@example.com>, Same <s@example.com>\n"
      "Cc: SAME <S@example.com>, Ex <IMCEAEX-_O=ORG_CN=EX@invalid>, Nobody <no address>\n"
      "Reply-To: Rita <rita@example.com>\n");
  struct Row {
    std::string name, stored, expected;
  };
  const std::vector<Row> rows = {
      {"Joe Bloggs", "/O=ORG/CN=JOE", "joe@example.com"},
      {"joe bloggs", "", "joe@example.com"},
      {"\"Ann Smith\"", "", "ann@example.com"},
      {"Someone Else", "/o=org/cn=carl", "IMCEAEX-_O=ORG_CN=CARL@example.com"},
      {"Same", "", "s@example.com"},
      // Two addresses for one name: none.
      {"Dup", "", ""},
      // The reserved domain leads nowhere; a mailbox without an address.
      {"", "/O=ORG/CN=EX", ""},
      {"Nobody", "", ""},
      // Only From, Sender, To and Cc name the parties.
      {"Rita", "", ""},
      {"", "", ""},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(AddressFromHeaders(fields, row.name, row.stored), row.expected) << row.name;
  }
}

}  // namespace
}  // namespace msgview::mime
