// Attachment file names from hostile messages, and the names of one folder
// kept apart.
#include "attachments/safe_name.h"
#include "attachments/type_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace msgview::cli {
namespace {

// One row of the table: SafeFileName gets name and extension, and what labels the row in a failure
// message.
struct NameCase {
  const char *what;
  std::string name;
  std::string extension;
  std::string expected;
};

TEST(SafeFileName, Table) {
  const std::string longStem(300, 'a');
  // 126 two-byte characters then one more: the cut falls inside it.
  std::string wide;
  for (int i = 0; i < 130; ++i) wide += "\xC3\xA9";  // é
  const std::vector<NameCase> cases = {
      {"plain", "report.pdf", "", "report.pdf"},
      {"unicode kept",
       "Bericht \xC3\xBC"
       "ber 2023.docx",
       "",
       "Bericht \xC3\xBC"
       "ber 2023.docx"},
      {"slash", "../../etc/passwd", "", "_.._etc_passwd"},
      {"backslash", "..\\..\\boot.ini", "", "_.._boot.ini"},
      {"dot dot alone", "..", "", "attachment 3"},
      {"dots only", "...", "", "attachment 3"},
      {"leading dots", ".bashrc", "", "bashrc"},
      {"trailing dots and spaces", "notes. . ", "", "notes"},
      {"control characters",
       "a\tb\nc\x01"
       "d\x7F.txt",
       "", "abcd.txt"},
      {"C1 control",
       "a\xC2\x85"
       "b.txt",
       "", "ab.txt"},
      {"bidi override hides the extension",
       "invoice\xE2\x80\xAE"
       "fdp.exe",
       "", "invoicefdp.exe"},
      {"not UTF-8", "a\xFF\xC3(b.txt", "", "a(b.txt"},
      {"overlong slash",
       "a\xC0\xAF"
       "b",
       "", "ab"},
      {"windows punctuation", "Re: what? <x>|\"y\"*.txt", "", "Re_ what_ _x___y__.txt"},
      {"empty", "", "", "attachment 3"},
      {"only controls", "\x01\x02", "", "attachment 3"},
      {"reserved", "CON", "", "_CON"},
      {"reserved with extension", "nul.txt", "", "_nul.txt"},
      {"reserved any case, two extensions", "Com7.tar.gz", "", "_Com7.tar.gz"},
      {"reserved before spaces", "aux .txt", "", "_aux .txt"},
      {"reserved lpt", "LPT9", "", "_LPT9"},
      {"reserved com0", "COM0.txt", "", "_COM0.txt"},
      {"reserved lpt0", "lpt0", "", "_lpt0"},
      {"reserved console input", "CONIN$", "", "_CONIN$"},
      {"reserved console output, any case", "conOut$.log", "", "_conOut$.log"},
      {"reserved com superscript one", "COM\xC2\xB9", "", "_COM\xC2\xB9"},
      {"reserved com superscript two, lower case", "com\xC2\xB2.txt", "", "_com\xC2\xB2.txt"},
      {"reserved com superscript three", "COM\xC2\xB3.a.b", "", "_COM\xC2\xB3.a.b"},
      {"reserved lpt superscript one", "Lpt\xC2\xB9.txt", "", "_Lpt\xC2\xB9.txt"},
      {"reserved lpt superscript two", "LPT\xC2\xB2", "", "_LPT\xC2\xB2"},
      {"reserved lpt superscript three", "lpt\xC2\xB3 .txt", "", "_lpt\xC2\xB3 .txt"},
      {"reserved conin$ with extension given", "conin$", ".eml", "_conin$.eml"},
      {"not reserved", "COM10.txt", "", "COM10.txt"},
      {"not reserved: superscript four", "COM\xE2\x81\xB4", "", "COM\xE2\x81\xB4"},
      {"not reserved: superscript beyond LPT", "LPT\xC2\xB9x", "", "LPT\xC2\xB9x"},
      {"not reserved: CONIN without $", "CONIN.txt", "", "CONIN.txt"},
      {"not reserved either", "console.txt", "", "console.txt"},
      {"reserved after cleaning", ".prn.", "", "_prn"},
      {"too long keeps extension", longStem + ".pdf", "", std::string(251, 'a') + ".pdf"},
      {"too long, no extension", longStem, "", std::string(255, 'a')},
      {"too long, huge tail is no extension", "x." + longStem, "", "x." + std::string(253, 'a')},
      {"cut at a character boundary", wide + ".txt", "", wide.substr(0, 250) + ".txt"},
      {"extension given", "Quarterly report", ".eml", "Quarterly report.eml"},
      {"extension given, subject with slash and dot", "Re: a/b.", ".eml", "Re_ a_b.eml"},
      {"extension given, empty subject", "", ".eml", "attachment 3.eml"},
      {"extension given, reserved subject", "con", ".eml", "_con.eml"},
      {"extension given, long subject", longStem, ".eml", std::string(251, 'a') + ".eml"},
  };
  for (const NameCase &c : cases) {
    const std::string safe = SafeFileName(c.name, c.extension, "attachment 3");
    EXPECT_EQ(safe, c.expected) << c.what;
    EXPECT_LE(safe.size(), kMaxFileNameBytes) << c.what;
  }
}

TEST(SafeFileName, CutLeavesNoTrailingDotOrSpace) {
  // The character at the cut is followed by spaces and dots: they go too.
  const std::string name = std::string(249, 'b') + " . .  " + std::string(10, 'c') + ".txt";
  // The stem may take 251 bytes, which is the 249 letters plus " ."; trimming has to come after
  // the cut to remove those two.
  EXPECT_EQ(SafeFileName(name, "", "x"), std::string(249, 'b') + ".txt");
}

TEST(NameSet, SecondAndLaterNamesAreNumbered) {
  NameSet names;
  // The claims build on each other, so their order matters. REPORT.PDF gets number 3 because names
  // are compared without regard to case, though its own spelling is kept. "report (2).pdf" was
  // handed out by the second claim, so asking for it outright is a clash too.
  EXPECT_EQ(names.Claim("report.pdf"), "report.pdf");
  EXPECT_EQ(names.Claim("report.pdf"), "report (2).pdf");
  EXPECT_EQ(names.Claim("REPORT.PDF"), "REPORT (3).PDF");
  EXPECT_EQ(names.Claim("report (2).pdf"), "report (2) (2).pdf");
  EXPECT_EQ(names.Claim("notes"), "notes");
  EXPECT_EQ(names.Claim("notes"), "notes (2)");
  EXPECT_EQ(names.Claim("attachment 1"), "attachment 1");
}

TEST(NameSet, NumberedNameStaysWithinTheLimit) {
  NameSet names;
  const std::string longName = std::string(251, 'a') + ".pdf";
  EXPECT_EQ(names.Claim(longName), longName);
  const std::string second = names.Claim(longName);
  // The number takes its room from the stem, not from the extension: 247 letters, 4 bytes of "
  // (2)" and 4 of ".pdf" make 255.
  EXPECT_EQ(second, std::string(247, 'a') + " (2).pdf");
  EXPECT_EQ(second.size(), kMaxFileNameBytes);
}

// One long name many times: each claim resumes at the number after the last
// one, so thousands of copies are numbered in a moment (a search from 2 each
// time took seconds).
TEST(NameSet, ManyCopiesOfOneLongName) {
  constexpr unsigned kCopies = 8192;
  const std::string name = std::string(250, 'n') + ".txt";  // 254 bytes
  NameSet names;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> given;
  given.reserve(kCopies);
  for (unsigned i = 0; i < kCopies; ++i) given.push_back(names.Claim(name));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 2.0) << "seconds for " << kCopies << " claims";
  ASSERT_EQ(given.size(), kCopies);
  EXPECT_EQ(given[0], name);
  for (unsigned i = 1; i < kCopies; ++i) {
    const std::string insert = " (" + std::to_string(i + 1) + ")";
    ASSERT_EQ(given[i], std::string(251 - insert.size(), 'n') + insert + ".txt") << i;
  }
  // The same name in another case goes on where the numbers are free.
  EXPECT_EQ(names.Claim(std::string(250, 'N') + ".TXT"), std::string(244, 'N') + " (8193).TXT");
  // A numbered name given again is cut to the same stem as the copies: its
  // numbers run through theirs.
  EXPECT_EQ(names.Claim(given[1]), std::string(244, 'n') + " (8194).txt");
}

// Numbers taken by names given earlier are skipped, and a name's count goes
// on after them.
TEST(NameSet, NumbersTakenByOtherNamesAreSkipped) {
  NameSet names;
  EXPECT_EQ(names.Claim("a (2).txt"), "a (2).txt");
  EXPECT_EQ(names.Claim("a (3).txt"), "a (3).txt");
  EXPECT_EQ(names.Claim("a.txt"), "a.txt");
  EXPECT_EQ(names.Claim("A.TXT"), "A (4).TXT");
  EXPECT_EQ(names.Claim("a (5).txt"), "a (5).txt");
  EXPECT_EQ(names.Claim("a.txt"), "a (6).txt");
  EXPECT_EQ(names.Claim("a (2).txt"), "a (2) (2).txt");
}

// An attachment without a name is named by its MIME type: a report part by
// its subtype, any other known type as "attachment N" with its extension.
TEST(NamelessFileName, ComesFromTheType) {
  const struct {
    const char *type;
    const char *name;
  } cases[] = {
      {"message/delivery-status", "delivery-status.txt"},
      {" Message/Delivery-Status ", "delivery-status.txt"},
      {"message/disposition-notification", "disposition-notification.txt"},
      {"text/rfc822-headers", "rfc822-headers.txt"},
      {"text/plain; charset=utf-8", "attachment 3.txt"},
      {"image/png", "attachment 3.png"},
      {"application/pdf", "attachment 3.pdf"},
      {"message/rfc822", "attachment 3.eml"},
      {"application/x-unknown", "attachment 3"},
      {"", "attachment 3"},
      {"image/png; name=x.bin", "attachment 3.png"},
      {"imagepng", "attachment 3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(NamelessFileName(c.type, 3), c.name);
  }
}

}  // namespace
}  // namespace msgview::cli
