// Bad formatted bodies through msgview in every output format: compressed
// RTF that would grow without bound or declares 4 GiB, RTF nested a million
// groups deep, huge \binN and \ucN, negative \uN, bad \'hh, HTML nested a
// million deep and attributes far beyond their bound. Each row is a whole
// .msg file (the fixture writer's) with a plain body and an attachment
// beside the bad one. Each gives its exact notice lines, ends in bounded time
// and memory, and keeps the rest of the message: the header fields and the
// attachment in every format, the plain body where the formatted one is
// damaged, and what can still be shown of the formatted one.
#include <gtest/gtest.h>

#include <msgfixture/builder.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e.h"
#include "matrix.h"

#ifndef MSGVIEW_EXE
#error "MSGVIEW_EXE must name the msgview binary"
#endif

namespace {

using msgfixture::MessageBuilder;

constexpr uint32_t kRtfBody = 0x10090102;
constexpr uint32_t kHtmlBody = 0x10130102;

void Le32(std::string *out, uint32_t v) {
  for (int i = 0; i < 4; ++i) *out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// The format's CRC-32 of the compressed data.
uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
  }
  return crc;
}

// Compressed RTF ("LZFu") of `literals` as literal items, then `copies`
// references each copying the 17 bytes that end just before the write
// position (so each repeats the byte before it: a reference that feeds on
// its own output), then the end marker. `rawSize`: the size the header
// declares.
std::string Lzfu(std::string_view literals, std::size_t copies, uint32_t rawSize) {
  std::string data;
  uint32_t position = 207;                       // after the dictionary's preload
  std::vector<std::pair<bool, uint32_t>> items;  // literal byte, or reference word
  for (const char c : literals) {
    items.emplace_back(false, static_cast<unsigned char>(c));
    position = (position + 1) % 4096;
  }
  for (std::size_t i = 0; i < copies; ++i) {
    items.emplace_back(true, ((position + 4095) % 4096) << 4 | 15);
    position = (position + 17) % 4096;
  }
  items.emplace_back(true, position << 4);  // the end
  for (std::size_t at = 0; at < items.size(); at += 8) {
    uint8_t control = 0;
    std::string group;
    for (std::size_t k = 0; k < 8 && at + k < items.size(); ++k) {
      const auto [reference, value] = items[at + k];
      if (reference) {
        control |= static_cast<uint8_t>(1u << k);
        group += static_cast<char>(value >> 8);
        group += static_cast<char>(value & 0xFF);
      } else {
        group += static_cast<char>(value);
      }
    }
    data += static_cast<char>(control);
    data += group;
  }
  std::string out;
  Le32(&out, static_cast<uint32_t>(data.size() + 12));
  Le32(&out, rawSize);
  Le32(&out, 0x75465A4C);
  Le32(&out, Crc32(data));
  return out + data;
}

// RTF stored uncompressed ("MELA"), its sizes true.
std::string Mela(std::string_view rtf) {
  std::string out;
  Le32(&out, static_cast<uint32_t>(rtf.size() + 12));
  Le32(&out, static_cast<uint32_t>(rtf.size()));
  Le32(&out, 0x414C454D);
  Le32(&out, 0);
  return out + std::string(rtf);
}

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The matrix's note with its plain body, one attachment, and the bad body.
MessageBuilder NoteWith(uint32_t tag, const std::string &bytes) {
  MessageBuilder attachment;
  attachment.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(msgfixture::kAttachLongFilename, "a.txt")
      .AddBinary(msgfixture::kAttachData, "first");
  MessageBuilder b = badfiles::Note();
  b.AddAttachment(attachment).AddBinary(tag, bytes);
  return b;
}

struct Row {
  std::string name;
  MessageBuilder message;
  // What -f html shows of the formatted body inside its element, or ""
  // when the plain body shows instead.
  std::string formatted;
  // The notice lines of -f html and json (the RTF's and the sanitizer's),
  // and of eml (the RTF's: eml writes an HTML stream as stored), without
  // the path and ": notice: ".
  std::vector<std::string> notices, emlNotices;
};

constexpr std::size_t kMillion = 1000000;
const std::string kDepth = "RTF body: RTF: groups nested deeper than 1024 are left out";
const std::string kBin = "RTF body: RTF: a \\bin asks for more bytes than there are";
const std::string kHex = "RTF body: RTF: a \\' without two hex digits is left out";
const std::string kNesting =
    "HTML body: nesting deeper than 256 elements: deeper tags dropped, their text kept";
const std::string kAttribute =
    "HTML body: an attribute longer than 65536 bytes (an image's 16777216) dropped";

std::vector<Row> Rows() {
  std::vector<Row> rows;
  // The header declares 4 GiB: nothing is allocated from it; the end
  // marker ends the text.
  rows.push_back({"rtf-raw-4gib",
                  NoteWith(kRtfBody, Lzfu("{\\rtf1\\ansi Hello}", 0, 0xFFFFFFFFu)),
                  "<p>Hello</p>",
                  {},
                  {}});
  // A million references, each repeating the byte before it, 4 GiB
  // declared: 17 MB of text from 2 MB, in linear time.
  rows.push_back({"rtf-self-copies",
                  NoteWith(kRtfBody, Lzfu("{\\rtf1\\ansi A", kMillion, 0xFFFFFFFFu)),
                  "<p>" + std::string(17 * kMillion + 1, 'A') + "</p>",
                  {},
                  {}});
  rows.push_back({"rtf-nested-million",
                  NoteWith(kRtfBody, Mela("{\\rtf1\\ansi Top " + Repeat("{", kMillion) + "deep" +
                                          Repeat("}", kMillion) + " end}")),
                  "<p>Top  end</p>",
                  {kDepth},
                  {kDepth}});
  rows.push_back({"rtf-huge-bin",
                  NoteWith(kRtfBody, Mela("{\\rtf1\\ansi Before \\bin4294967295 xyz}")),
                  "<p>Before </p>",
                  {kBin},
                  {kBin}});
  // A fallback count past any group: the skipping ends with the group.
  rows.push_back({"rtf-huge-uc",
                  NoteWith(kRtfBody, Mela("{\\rtf1\\ansi A{\\uc2147483647\\u66 skipped} B "
                                          "\\uc99999999999999999999\\u67 C}")),
                  "<p>AB B C</p>",
                  {},
                  {}});
  // Negative units are read as 65536 more: a surrogate pair, a character
  // of the private area; one past any unit is U+FFFD.
  rows.push_back(
      {"rtf-negative-u",
       NoteWith(kRtfBody, Mela("{\\rtf1\\ansi \\u-10179?\\u-8704? \\u-4064? \\u-99999999999?}")),
       "<p>\xF0\x9F\x98\x80 \xEF\x80\xA0 \xEF\xBF\xBD</p>",
       {},
       {}});
  rows.push_back({"rtf-bad-hex",
                  NoteWith(kRtfBody, Mela("{\\rtf1\\ansi caf\\'zz\\'e9 \\'4}")),
                  "<p>cafzz\xC3\xA9 4</p>",
                  {kHex},
                  {kHex}});
  rows.push_back({"html-nested-million",
                  NoteWith(kHtmlBody, "<p>Top</p>" + Repeat("<div>", kMillion) + "deep"),
                  "<p>Top</p>" + Repeat("<div>", 256) + "deep" + Repeat("</div>", 256),
                  {kNesting},
                  {}});
  // 4 MiB shows the bound as well as 100 MB would.
  rows.push_back({"html-long-attribute",
                  NoteWith(kHtmlBody, "<p title=\"" + std::string(4 << 20, 'a') + "\">text</p>"),
                  "<p>text</p>",
                  {kAttribute},
                  {}});
  return rows;
}

const char kText[] =
    "To:\tAnn Smith\nCc:\tBob\nSubject:\tStatus\nImportance:\tHigh\nAttachment:\ta.txt (5 "
    "bytes)\n\nLine one\nLine two\n";
const char kRows[] =
    "<tr><th>To</th><td>Ann Smith</td></tr>\n<tr><th>Cc</th><td>Bob</td></tr>\n"
    "<tr><th>Subject</th><td>Status</td></tr>\n<tr><th>Importance</th><td>High</td></tr>\n"
    "<tr><th>Attachment</th><td>a.txt (5 bytes)</td></tr>\n</table>\n";
const char kAttachmentKey[] =
    R"("attachments": [{"name": "a.txt", "size": 5, "method": "by value", "inline": false}])";
const char kPlainPart[] =
    "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
    "Line one\nLine two\n";
const char kAttachmentPart[] =
    "Content-Type: text/plain;\n name=\"a.txt\"\nContent-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment;\n filename=\"a.txt\"\n\nZmlyc3Q=\n";

// UTF-8 as msgview's json writes it: '"' and '\' escaped, beyond ASCII as
// \u escapes (a pair beyond the first plane).
std::string JsonText(std::string_view text) {
  std::string out = "\"";
  char hex[16];
  const auto unit = [&](uint32_t u) {
    std::snprintf(hex, sizeof hex, "\\u%04x", u);
    out += hex;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b == '"' || b == '\\') out += '\\';
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    uint32_t code = b & (0x7F >> n);
    for (int k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (code >= 0x10000) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
    i += n;
  }
  return out + "\"";
}

std::string Lines(const std::string &file, const std::vector<std::string> &notices) {
  std::string out;
  for (const std::string &notice : notices) out += file + ": notice: " + notice + "\n";
  return out;
}

class BadBodies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new e2e::ScratchDir("badbodies");
    rows_ = new std::vector<Row>(Rows());
    for (const Row &row : *rows_) badfiles::Written(row.message, *dir_ / (row.name + ".msg"));
  }
  static void TearDownTestSuite() {
    delete rows_;
    delete dir_;
  }
  // msgview in `format`, within a minute and 1 GiB of address space (a
  // sanitizer's shadow memory needs more: there, time only).
  static e2e::Result Msgview(const char *format, const Row &row) {
#ifdef MSGFILTER_BADFILES_SANITIZED
    constexpr long kAddressSpaceMiB = 0;
#else
    constexpr long kAddressSpaceMiB = 1024;
#endif
    return e2e::Run({MSGVIEW_EXE, "-f", format, row.name + ".msg"}, dir_->path(), 60,
                    kAddressSpaceMiB);
  }
  static e2e::ScratchDir *dir_;
  static std::vector<Row> *rows_;
};

e2e::ScratchDir *BadBodies::dir_ = nullptr;
std::vector<Row> *BadBodies::rows_ = nullptr;

// The text is the plain body's, whatever the formatted one holds: nothing of
// it is read.
TEST_F(BadBodies, TextShowsTheHeaderTheAttachmentAndThePlainBody) {
  for (const Row &row : *rows_) {
    SCOPED_TRACE(row.name);
    const e2e::Result r = Msgview("text", row);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kText);
  }
}

TEST_F(BadBodies, HtmlShowsWhatIsLeftOfTheFormattedBodyBelowTheFields) {
  for (const Row &row : *rows_) {
    SCOPED_TRACE(row.name);
    const e2e::Result r = Msgview("html", row);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, Lines(row.name + ".msg", row.notices));
    const std::size_t table = r.out.find(kRows);
    ASSERT_NE(table, std::string::npos) << r.out.substr(0, 4096);
    const std::string shown =
        "<div class=\"body formatted msgview-message\">\n" + row.formatted + "\n</div>\n</body>";
    EXPECT_EQ(r.out.compare(table + std::strlen(kRows), shown.size(), shown), 0)
        << r.out.substr(table, 4096);
  }
}

TEST_F(BadBodies, JsonKeepsTheKeysTheAttachmentTheBodyAndTheSanitizedHtml) {
  for (const Row &row : *rows_) {
    SCOPED_TRACE(row.name);
    const e2e::Result r = Msgview("json", row);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, Lines(row.name + ".msg", row.notices));
    EXPECT_EQ(r.out.rfind("{\"file\": \"" + row.name +
                              ".msg\", \"schema\": 5, \"kind\": \"note\", \"subject\": \"Status\", "
                              "\"to\": [{\"name\": \"Ann Smith\"}], \"cc\": [{\"name\": \"Bob\"}], "
                              "\"importance\": \"High\", " +
                              kAttachmentKey + ", \"fields\": [",
                          0),
              0u)
        << r.out.substr(0, 4096);
    const std::string tail =
        "\"body\": \"Line one\\nLine two\", \"html\": " + JsonText(row.formatted) + "}\n";
    EXPECT_TRUE(r.out.ends_with(tail))
        << r.out.substr(r.out.size() - std::min<std::size_t>(4096, r.out.size()));
  }
}

TEST_F(BadBodies, EmlKeepsThePlainPartTheAttachmentAndTheHtml) {
  for (const Row &row : *rows_) {
    SCOPED_TRACE(row.name);
    const e2e::Result r = Msgview("eml", row);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, Lines(row.name + ".msg", row.emlNotices));
    EXPECT_NE(r.out.find("To: Ann Smith:;\nCc: Bob:;\nSubject: Status\nMIME-Version: 1.0\n"),
              std::string::npos);
    EXPECT_NE(r.out.find(kPlainPart), std::string::npos) << r.out.substr(0, 4096);
    EXPECT_NE(r.out.find(kAttachmentPart), std::string::npos) << r.out.substr(0, 4096);
    EXPECT_NE(r.out.find("Content-Type: text/html; charset="), std::string::npos);
  }
}

// The formats that read no body: the calls, and every stored property.
TEST_F(BadBodies, TraceAndPropsReadNoBody) {
  for (const Row &row : *rows_) {
    SCOPED_TRACE(row.name);
    for (const char *format : {"trace", "props"}) {
      const e2e::Result r = Msgview(format, row);
      EXPECT_EQ(r.exitCode, 0) << format;
      EXPECT_EQ(r.err, "") << format;
      EXPECT_NE(r.out.find(format == std::string("trace") ? "\n5 2 0\n" : "\"path\": \"attach/0\""),
                std::string::npos)
          << format;
    }
  }
}

}  // namespace
