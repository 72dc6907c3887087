// The stored body to what a format shows, in one call: each kind, and a
// damaged stream's notice before the conversion's.
#include "rtf/rtf_body.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace msgview::rtf {
namespace {

// Wraps small RTF bodies in the stored form's header and checks what one ReadRtfBody call gives
// back: kind, HTML, text, status and notices. Mela marks the body as uncompressed, so the inputs
// stay readable and can be cut at a known byte.
std::string Mela(std::string_view rtf) {
  std::string out;
  auto put = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  // This size leaves out its own four bytes: the other three fields take 12, so a 19-byte body is
  // written as 31.
  put(static_cast<std::uint32_t>(rtf.size() + 12));
  put(static_cast<std::uint32_t>(rtf.size()));
  put(kUncompressed);
  put(0);
  return out.append(rtf);
}

TEST(ReadRtfBody, EachKind) {
  const RtfBody html = ReadRtfBody(Mela("{\\rtf1\\fromhtml1 {\\*\\htmltag <b>}x\\htmlrtf y}"));
  EXPECT_EQ(html.kind, BodyKind::kHtml);
  EXPECT_EQ(html.html, "<b>x");
  EXPECT_EQ(html.text, "");

  const RtfBody text = ReadRtfBody(Mela("{\\rtf1\\fromtext a\\par b}"));
  EXPECT_EQ(text.kind, BodyKind::kText);
  EXPECT_EQ(text.html, "");
  EXPECT_EQ(text.text, "a\nb");

  // Only this kind fills both html and text; the two above leave the other one empty.
  const RtfBody native = ReadRtfBody(Mela("{\\rtf1 \\b a\\b0\\par b}"));
  EXPECT_EQ(native.kind, BodyKind::kRtf);
  EXPECT_EQ(native.html, "<p><b>a</b></p><p>b</p>");
  EXPECT_EQ(native.text, "a\nb");
  EXPECT_TRUE(native.notices.empty());
  EXPECT_EQ(native.status, DecompressStatus::kOk);
}

TEST(ReadRtfBody, ADamagedStreamIsANoticeFirst) {
  std::string cut = Mela("{\\rtf1 hello world}");
  // The header still promises 19 bytes. Dropping 7 leaves "{\rtf1 hello", which is 12, and the
  // paragraph is closed although its brace is gone.
  cut.resize(cut.size() - 7);
  const RtfBody body = ReadRtfBody(cut);
  EXPECT_EQ(body.status, DecompressStatus::kTruncated);
  EXPECT_EQ(body.html, "<p>hello</p>");
  ASSERT_EQ(body.notices.size(), 1u);
  EXPECT_EQ(body.notices[0], "compressed RTF: the stream ends after 12 of 19 bytes");

  const RtfBody bad = ReadRtfBody("short");
  EXPECT_EQ(bad.status, DecompressStatus::kBadHeader);
  EXPECT_EQ(bad.html, "");
  EXPECT_EQ(bad.text, "");
  ASSERT_EQ(bad.notices.size(), 1u);
  EXPECT_EQ(bad.notices[0], "compressed RTF: shorter than its header (5 bytes)");
}

}  // namespace
}  // namespace msgview::rtf
