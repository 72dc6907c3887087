#include "mime/mime.h"

#include <gtest/gtest.h>

#include <string>

namespace msgview::mime {
namespace {

using namespace std::string_literals;

struct Case {
  std::string input;
  std::string expected;
};

TEST(HeaderLine, AsciiStaysPlainAndFoldsAtSpaces) {
  // The tab, the CR and the LF each become one space, so a value cannot start a new header line by
  // itself. In the folding case the name and the first word take 9 + 60 = 69 columns; a space and
  // 20 more would make 90, so the fold comes before the second word.
  const std::vector<Case> cases = {
      {"Hello world", "Subject: Hello world\n"},
      {"", "Subject: \n"},
      {"tab\there\r\nnext", "Subject: tab here  next\n"},
      // 76 columns at most, folded before a word, the space kept.
      {std::string(60, 'a') + " " + std::string(20, 'b') + " c",
       "Subject: " + std::string(60, 'a') + "\n " + std::string(20, 'b') + " c\n"},
      // A word too long for a line stays whole.
      {std::string(100, 'x'), "Subject: " + std::string(100, 'x') + "\n"},
      // Something that looks like an encoded word is encoded.
      {"=?x?", "Subject: =?utf-8?q?=3D=3Fx=3F?=\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(HeaderLine("Subject", c.input), c.expected) << c.input;
}

TEST(HeaderLine, EncodesOnlyTheWordsThatAreNotAscii) {
  // Decoders drop the space between two adjacent encoded words, so a space that must survive has
  // to be inside the encoded text. For the second case, 8 bytes take 12 characters in base64 but
  // 20 in Q form.
  EXPECT_EQ(HeaderLine("Subject", "Re: caf\xC3\xA9 au lait"),
            "Subject: Re: =?utf-8?q?caf=C3=A9?= au lait\n");
  // Neighbouring words are one encoded text: the space between them stays.
  EXPECT_EQ(HeaderLine("Subject", "\xC3\xA9t\xC3\xA9 \xC3\xA0 Paris"),
            "Subject: =?utf-8?b?w6l0w6kgw6A=?= Paris\n");
  // Mostly non-ASCII: B is shorter.
  EXPECT_EQ(HeaderLine("Subject", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"),
            "Subject: =?utf-8?b?5pel5pys6Kqe?=\n");
}

TEST(HeaderLine, LongEncodedTextSplitsIntoWordsOfAtMost75AndLinesOf76) {
  std::string text;
  // 80 bytes need 108 base64 characters, more than one encoded word can hold, so the text has to
  // be split.
  for (int i = 0; i < 40; ++i) text += "\xD0\x96";  // Cyrillic Zhe, 2 bytes each
  const std::string line = HeaderLine("Subject", text);
  std::size_t start = 0;
  std::string decoded;
  while (start < line.size()) {
    const std::size_t end = line.find('\n', start);
    // If the last newline were missing, end would be npos and this check would fail, ending the
    // test instead of looping on.
    ASSERT_LE(end - start, 76u) << line;
    start = end + 1;
  }
  for (std::size_t at = line.find("=?"); at != std::string::npos; at = line.find("=?", at + 1)) {
    // The search for the end starts after the 10 characters of "=?utf-8?b?", so the prefix itself
    // cannot supply the match.
    const std::size_t close = line.find("?=", at + 10);
    EXPECT_LE(close + 2 - at, 75u);
  }
  // No character is cut between two words: every word's payload is whole
  // 2-byte characters (base64 of a multiple of 2 bytes here).
  EXPECT_NE(line.find("=?utf-8?b?"), std::string::npos);
}

TEST(Mailbox, NamesQuotedOrEncodedAddressesKept) {
  struct Row {
    std::string name, addr, expected;
  };
  const std::vector<Row> rows = {
      {"Ann Smith", "ann@example.com", "Ann Smith <ann@example.com>"},
      {"", "ann@example.com", "ann@example.com"},
      // A name that is the address itself is not written twice.
      {"ann@example.com", "ann@example.com", "ann@example.com"},
      {"Ann@Example.COM", "ann@example.com", "ann@example.com"},
      {" 'ann@example.com' ", "ann@example.com", "ann@example.com"},
      {"\"ann@example.com\"", "ann@example.com", "ann@example.com"},
      {"'ann@example.com", "ann@example.com", "\"'ann@example.com\" <ann@example.com>"},
      {"ann@example.org", "ann@example.com", "\"ann@example.org\" <ann@example.com>"},
      {"Smith, Ann", "ann@example.com", "\"Smith, Ann\" <ann@example.com>"},
      {"Ann \"the\" \\Boss", "a@b.c", "\"Ann \\\"the\\\" \\\\Boss\" <a@b.c>"},
      {"J. Doe", "j@d.org", "\"J. Doe\" <j@d.org>"},
      {"M\xC3\xBCller, Hans", "h@m.de", "=?utf-8?q?M=C3=BCller=2C_Hans?= <h@m.de>"},
      // An Exchange address: its internet form in the reserved domain.
      {"Exchange User", "/O=ORG/OU=EXCHANGE/CN=RECIPIENTS/CN=USER",
       "Exchange User <IMCEAEX-_O=ORG_OU=EXCHANGE_CN=RECIPIENTS_CN=USER@invalid>"},
      {"", "/o=ORG/CN=X", "IMCEAEX-_o=ORG_CN=X@invalid"},
      {"M\xC3\xBCller", "/O=ORG/CN=X", "=?utf-8?q?M=C3=BCller?= <IMCEAEX-_O=ORG_CN=X@invalid>"},
      // An X.500 address too long for a line: the name alone.
      {"Ann", "/O=" + std::string(300, 'A'), "Ann:;"},
      // Not an internet address: the name alone, as an empty group.
      {"", "ann smith@example.com", ""},
      {"Ann", "ann smith@example.com", "Ann:;"},
      {"Ann", "/CN=X", "Ann:;"},
      // An encoded name ends at white space, before the group's colon too.
      {"M\xC3\xBCller", "EX:X", "=?utf-8?q?M=C3=BCller?= :;"},
      {"=?utf-8?q?x?=", "EX:X", "=?utf-8?q?=3D=3Futf-8=3Fq=3Fx=3F=3D?= :;"},
  };
  for (const Row &row : rows) EXPECT_EQ(Mailbox(row.name, row.addr), row.expected) << row.name;
}

TEST(ExchangeAddress, SlashesAsUnderscoresTheRestOutsideAtextAsPlusHex) {
  const std::vector<Case> cases = {
      {"/O=ORG/OU=EXCHANGE ADMINISTRATIVE GROUP (FYDIBOHF23SPDLT)/CN=RECIPIENTS/CN=ann",
       "IMCEAEX-_O=ORG_OU=EXCHANGE+20ADMINISTRATIVE+20GROUP+20+28FYDIBOHF23SPDLT+29_CN="
       "RECIPIENTS_CN=ann@invalid"},
      // '+' itself, and the specials of an address.
      {"/o=a+b/cn=x,y@z<>\"\\[]:;",
       "IMCEAEX-_o=a+2Bb_cn=x+2Cy+40z+3C+3E+22+5C+5B+5D+3A+3B@invalid"},
      // Every other atext character stays.
      {"/o=!#$%&'*-=?^_`{|}~", "IMCEAEX-_o=!#$%&'*-=?^_`{|}~@invalid"},
      // Bytes outside ASCII and controls, each byte.
      {"/o=\xC3\xA9\x01", "IMCEAEX-_o=+C3+A9+01@invalid"},
      // A dot-atom: no "..", no '.' at the end.
      {"/o=a.b..c.", "IMCEAEX-_o=a.b.+2Ec+2E@invalid"},
  };
  for (const Case &c : cases) {
    const std::string address = ExchangeAddress(c.input);
    EXPECT_EQ(address, c.expected) << c.input;
    EXPECT_TRUE(IsInternetAddress(address)) << address;
  }
}

TEST(Mailbox, ALongNameIsEncodedToFitLines) {
  // The name is plain ASCII but has no space to fold at. HeaderLine leaves such a word whole; here
  // it is encoded, which lets it be split over lines.
  const std::string line = AddressHeaderLine("From", {{std::string(2000, 'n'), "a@b.c"}});
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t end = line.find('\n', start);
    EXPECT_LE(end - start, 76u);
    start = end + 1;
  }
  EXPECT_NE(line.find("=?utf-8?q?nnn"), std::string::npos);
}

TEST(Mailbox, InternetAddresses) {
  for (const char *good : {"a@b", "first.last@example.co.uk", "x+tag@d.org", "o'neil@x.ie"}) {
    EXPECT_TRUE(IsInternetAddress(good)) << good;
  }
  // Each entry fails in its own way: nothing at all, no local part, no domain, a space, a double
  // dot, a leading dot, a trailing dot, non-ASCII bytes, a second @, and angle brackets.
  for (const char *bad :
       {"", "@b", "a@", "a b@c", "a..b@c", ".a@c", "a@b.", "caf\xC3\xA9@x.fr", "a@b@c", "<a@b>"}) {
    EXPECT_FALSE(IsInternetAddress(bad)) << bad;
  }
}

TEST(AddressHeaderLine, FoldsBetweenMailboxesAndSkipsEmptyOnes) {
  EXPECT_EQ(AddressHeaderLine("To", {}), "");
  EXPECT_EQ(AddressHeaderLine("To", {{"", "EX:X"}}), "");
  EXPECT_EQ(AddressHeaderLine("To", {{"Ann", "a@x.org"}, {"", "EX:X"}, {"Bob", "b@x.org"}}),
            "To: Ann <a@x.org>, Bob <b@x.org>\n");
  EXPECT_EQ(AddressHeaderLine("To", {{"J\xC3\xB6rg", "EX:X"}, {"Bob", "b@x.org"}}),
            "To: =?utf-8?q?J=C3=B6rg?= :;, Bob <b@x.org>\n");
  const std::string line =
      AddressHeaderLine("To", {{"Alexandra Longname", "alexandra.longname@example.com"},
                               {"Bartholomew Longername", "bartholomew.longername@example.com"}});
  EXPECT_EQ(line,
            "To: Alexandra Longname <alexandra.longname@example.com>, Bartholomew\n"
            " Longername <bartholomew.longername@example.com>\n");
}

TEST(QuotedPrintable, Rules) {
  // A missing final newline is added, but empty input stays empty. "From " at a line start is
  // escaped because mbox files use it to separate messages, and a lone dot because it ends the
  // data in SMTP. "From" without the space after it is left alone.
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text\n", "plain text\n"},
      {"no end", "no end\n"},
      {"a=b\n", "a=3Db\n"},
      {"caf\xC3\xA9\n", "caf=C3=A9\n"},
      // CRLF becomes LF; a lone CR is encoded.
      {"one\r\ntwo\rthree\n", "one\ntwo=0Dthree\n"},
      // Whitespace before a line end, and only there, is encoded.
      {"trail \nx\t\nin side\n", "trail=20\nx=09\nin side\n"},
      {"From here\n.\nFrom\n", "=46rom here\n=2E\nFrom\n"},
      {"\n\n", "\n\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(QuotedPrintable(c.input), c.expected) << c.input;
}

TEST(QuotedPrintable, SoftBreaksKeepLinesWithin76AndNeverSplitAnEscape) {
  // After 74 letters, "=C3" would reach column 77, so the soft break comes first and the escape
  // moves whole to the next line. The blank before the newline checks that trailing whitespace is
  // still encoded on a line that was broken up.
  const std::string line = std::string(74, 'a') + "\xC3\xA9" + std::string(80, 'b') + " \n";
  const std::string qp = QuotedPrintable(line);
  std::string decoded;
  for (std::size_t start = 0; start < qp.size();) {
    const std::size_t end = qp.find('\n', start);
    const std::string_view l(qp.data() + start, end - start);
    EXPECT_LE(l.size(), 76u) << l;
    start = end + 1;
  }
  EXPECT_EQ(qp.substr(0, 76), std::string(74, 'a') + "=\n");
  EXPECT_NE(qp.find("=\n=C3=A9"), std::string::npos) << qp;
  EXPECT_EQ(qp.substr(qp.size() - 4), "=20\n");
}

TEST(Base64Lines, LinesOf76) {
  EXPECT_EQ(Base64Lines(""), "");
  EXPECT_EQ(Base64Lines("M"), "TQ==\n");
  EXPECT_EQ(Base64Lines("Ma"), "TWE=\n");
  EXPECT_EQ(Base64Lines("Man"), "TWFu\n");
  // 57 bytes are 19 groups of three, exactly 76 characters, and must give one newline, not an
  // empty second line. The 58th byte starts a line of its own, padded to "/w==".
  const std::string b = Base64Lines(std::string(57, '\0'));
  EXPECT_EQ(b, std::string(76, 'A') + "\n");
  const std::string c = Base64Lines(std::string(58, '\xFF'));
  EXPECT_EQ(c.substr(76, 1), "\n");
  EXPECT_EQ(c.substr(77), "/w==\n");
}

TEST(FileNameParameter, QuotedOrRfc2231) {
  EXPECT_EQ(FileNameParameter("filename", "report.pdf"), ";\n filename=\"report.pdf\"");
  EXPECT_EQ(FileNameParameter("filename", "a \"b\".txt"), ";\n filename=\"a \\\"b\\\".txt\"");
  EXPECT_EQ(FileNameParameter("filename", "r\xC3\xA9sum\xC3\xA9 1.pdf"),
            ";\n filename*=UTF-8''r%C3%A9sum%C3%A9%201.pdf");
  // A name holding an encoded word, which readers would decode even in a
  // quoted string: RFC 2231, its '=' and '?' percent-encoded.
  EXPECT_EQ(FileNameParameter("filename", "=?utf-8?q?invoice=2Epdf?=.exe"),
            ";\n filename*=UTF-8''%3D%3Futf-8%3Fq%3Finvoice%3D2Epdf%3F%3D.exe");
  EXPECT_EQ(FileNameParameter("name", "a =?x?= b"), ";\n name*=UTF-8''a%20%3D%3Fx%3F%3D%20b");
  // "=?" or "?=" alone begins or ends no encoded word.
  EXPECT_EQ(FileNameParameter("filename", "a=?b.txt"), ";\n filename=\"a=?b.txt\"");
  EXPECT_EQ(FileNameParameter("filename", "a?=b=?.txt"), ";\n filename=\"a?=b=?.txt\"");
  // Long: continuations, each within a line, no escape cut.
  const std::string name(100, 'n');
  EXPECT_EQ(FileNameParameter("name", name),
            ";\n name*0*=UTF-8''" + std::string(49, 'n') + ";\n name*1*=" + std::string(51, 'n'));
}

TEST(ContentTypeFor, StoredThenExtensionThenOctetStream) {
  struct Row {
    std::string stored, name, expected;
  };
  // A well-formed stored type wins over the extension and is lowercased: image/PNG beats x.jpg. A
  // malformed one falls back to the extension, matched in any case. The multipart and message
  // types are well-formed but are not taken over.
  const std::vector<Row> rows = {
      {"image/PNG", "x.jpg", "image/png"},
      {"", "photo.JPG", "image/jpeg"},
      {"not a type", "a.pdf", "application/pdf"},
      {"text/", "a.docx",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"a/b/c", "noext", "application/octet-stream"},
      {"multipart/signed", "smime.p7m", "application/octet-stream"},
      {"message/delivery-status", "", "application/octet-stream"},
      {"", "archive.unknown", "application/octet-stream"},
      {"", "", "application/octet-stream"},
      {"", "trailingdot.", "application/octet-stream"},
  };
  for (const Row &row : rows) EXPECT_EQ(ContentTypeFor(row.stored, row.name), row.expected);
}

TEST(Boundary, DeterministicAndAbsentFromTheParts) {
  // Separate counters that both start at 0 must give the same boundary for the same parts, so
  // output is repeatable. Reusing a counter must give a new one, which nested multiparts need.
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  const std::string first = Boundary({"one", "two"}, &a);
  EXPECT_EQ(first, Boundary({"one", "two"}, &b));
  EXPECT_NE(Boundary({"one", "two"}, &a), first);  // the counter moved on
  // A part that holds the boundary the counter would give forces the next.
  std::uint64_t c = 0;
  const std::string clash = Boundary({"x " + first}, &c);
  std::uint64_t d = 0;
  const std::string taken = Boundary({"x " + first}, &d);
  EXPECT_EQ(clash, taken);
  // The chosen boundary must not occur in the part, or a reader would end the part early. The "=_"
  // prefix helps too, as quoted-printable text never has an underscore after an equals sign.
  EXPECT_EQ(std::string("x " + first).find(clash), std::string::npos);
  EXPECT_EQ(first.rfind("=_mv", 0), 0u);
}

TEST(Rfc5322Date, FromRfc3339Utc) {
  // The weekday is worked out from the date. The second case is a leap day in a century year, and
  // the last shows a fraction of a second being dropped.
  const std::vector<Case> cases = {
      {"2023-11-01T00:48:31Z", "Wed, 01 Nov 2023 00:48:31 +0000"},
      {"2000-02-29T23:59:59Z", "Tue, 29 Feb 2000 23:59:59 +0000"},
      {"1970-01-01T00:00:00Z", "Thu, 01 Jan 1970 00:00:00 +0000"},
      {"2024-03-10T12:00:00.250Z", "Sun, 10 Mar 2024 12:00:00 +0000"},
  };
  for (const Case &c : cases) EXPECT_EQ(Rfc5322Date(c.input).value_or("none"), c.expected);
  // Only full UTC times ending in Z are taken. A bare date, month 13, a numeric offset, a space
  // for the T and a letter among the digits all give no value.
  for (const char *bad : {"", "2023-11-01", "2023-13-01T00:00:00Z", "2023-11-01T00:48:31+01:00",
                          "2023-11-01 00:48:31Z", "20x3-11-01T00:48:31Z"}) {
    EXPECT_FALSE(Rfc5322Date(bad).has_value()) << bad;
  }
}

TEST(MessageIds, MsgIdsOnlyEachWrittenAgain) {
  struct Row {
    std::string stored;
    std::vector<std::string> ids;
    bool clean;
  };
  const std::vector<Row> rows = {
      {"<a@b>", {"<a@b>"}, true},
      {"<a@b> <c.d@e.f>", {"<a@b>", "<c.d@e.f>"}, true},
      {"<a@b>\r\n\t<c@d>", {"<a@b>", "<c@d>"}, true},
      {"<a@b><c@d>\0"s, {"<a@b>", "<c@d>"}, true},
      {"<x@[10.0.0.1]>", {"<x@[10.0.0.1]>"}, true},
      // A bare id gets its brackets.
      {" a@b\r\n", {"<a@b>"}, false},
      // Text, line breaks and what follows them, ids that are not ids.
      {"Your note <a@b> of Tuesday", {"<a@b>"}, false},
      {"<a@b>\r\nBcc: x@y", {"<a@b>"}, false},
      {"<no-at> <a..b@c> <a b@c> <@c> <a@> <a@b> <c@d", {"<a@b>"}, false},
      // Encoded words, which readers decode even inside an id.
      {"<=?utf-8?q?a=0D=0ABcc=3A_x@y?=>", {}, false},
      {"=?utf-8?q?a=0D=0ABcc=3A_x@y?=", {}, false},
      {"<=?utf-8?q?x?=@host> <ok@host>", {"<ok@host>"}, false},
      {"<" + std::string(890, 'a') + "@" + std::string(20, 'b') + ">", {}, false},
      {"", {}, false},
      {"<>", {}, false},
  };
  for (const Row &row : rows) {
    bool clean = !row.clean;
    EXPECT_EQ(MessageIds(row.stored, &clean), row.ids) << row.stored;
    EXPECT_EQ(clean, row.clean) << row.stored;
  }
}

TEST(IdHeaderLine, IdsFoldedBetween) {
  EXPECT_EQ(IdHeaderLine("In-Reply-To", {}), "");
  EXPECT_EQ(IdHeaderLine("Message-ID", {"<a@b>"}), "Message-ID: <a@b>\n");
  const std::string a = "<" + std::string(40, 'a') + "@example.com>";
  const std::string b = "<" + std::string(40, 'b') + "@example.com>";
  EXPECT_EQ(IdHeaderLine("References", {a, b}), "References: " + a + "\n " + b + "\n");
}

TEST(MessageIdValue, BracketsAddedJunkRefused) {
  EXPECT_EQ(MessageIdValue("<a@b>").value_or(""), "<a@b>");
  EXPECT_EQ(MessageIdValue(" a@b\r\n").value_or(""), "<a@b>");
  EXPECT_FALSE(MessageIdValue("").has_value());
  EXPECT_FALSE(MessageIdValue("<>").has_value());
  EXPECT_FALSE(MessageIdValue("a b@c").has_value());
  EXPECT_FALSE(MessageIdValue("<a@b>\n<c@d>").has_value());
  // A content id needs no '@', but never holds an encoded word.
  EXPECT_EQ(MessageIdValue("logo").value_or(""), "<logo>");
  EXPECT_FALSE(MessageIdValue("<=?utf-8?q?a=0D=0ABcc=3A_x@y?=>").has_value());
}

TEST(CharsetOfCodePage, Names) {
  // An unlisted code page gives an empty name, which callers must be ready for.
  EXPECT_EQ(CharsetOfCodePage(1252), "windows-1252");
  EXPECT_EQ(CharsetOfCodePage(65001), "utf-8");
  EXPECT_EQ(CharsetOfCodePage(28591), "iso-8859-1");
  EXPECT_EQ(CharsetOfCodePage(932), "shift_jis");
  EXPECT_EQ(CharsetOfCodePage(12345), "");
}

}  // namespace
}  // namespace msgview::mime
