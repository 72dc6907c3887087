// An attachment's content location against the URLs a body writes, the URLs
// a body's attributes give, and the location as eml's header writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "body/references.h"
#include "body/shown_body.h"
#include "mime/mime.h"

namespace {

using msgview::LocationMatches;
using msgview::SourceUrls;

// A location without a scheme or a leading slash is trimmed, loses its "./" and then has to equal
// the last whole segments of the URL's path, with the query and fragment left out. An absolute
// location, or one that starts with a slash, gets no such help and matches just its exact text.
// Case counts, and an empty string on either side matches nothing.
TEST(ContentLocation, MatchesExactlyOrByTheLastSegmentsOfARelativeLocation) {
  struct Case {
    const char *location, *url;
    bool matches;
  };
  for (const Case &c : std::vector<Case>{
           {"logo.png", "logo.png", true},
           {" logo.png ", "logo.png", true},
           {"logo.png", "images/logo.png", true},
           {"logo.png", "http://example.com/a/logo.png?v=2#top", true},
           {"./logo.png", "http://example.com/logo.png", true},
           {"a/logo.png", "http://example.com/a/logo.png", true},
           {"a/logo.png", "http://example.com/b/logo.png", false},
           {"logo.png", "mylogo.png", false},
           {"logo.png", "logo.png.exe", false},
           {"Logo.png", "logo.png", false},
           {"http://example.com/logo.png", "http://example.com/logo.png", true},
           {"http://example.com/logo.png", "logo.png", false},
           {"http://example.com/a/logo.png", "http://example.com/b/logo.png", false},
           {"/logo.png", "http://example.com/logo.png", false},
           {"cid:logo", "x/cid:logo", false},
           {"", "", false},
           {"", "logo.png", false},
           {"logo.png", "", false},
       }) {
    EXPECT_EQ(LocationMatches(c.location, c.url), c.matches) << c.location << " " << c.url;
  }
}

// Names are matched without regard to case, with spaces or a line break allowed around the equals
// sign and any style of quoting. The values come in the order of their first appearance, so the
// second "a.png" adds nothing, and "&amp;" is decoded to "&". An attribute name has to match
// whole, which keeps out data-src and xsrc, and the last tag is left out because it never closes.
TEST(ContentLocation, SourceUrlsAreTheAttributesValuesButCidAndData) {
  EXPECT_EQ(SourceUrls("<img src=\"a.png\"><IMG SRC='b.png'><td background=c.png>"
                       "<img\nsrc = \"d.png?x=1&amp;y=2\"><img src=\"a.png\">"
                       "<img src=\"cid:x@y\"><img src=\"data:image/png;base64,AA\">"
                       "<img data-src=\"e.png\"><img xsrc=\"f.png\"><p>src=g.png</p>"
                       "<img src=\"\"><img src=\"h.png"),
            (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png?x=1&y=2"}));
  // A hostile body: at most so many, each of bounded size.
  std::string many;
  // The numbers make each URL distinct, so the count below can come from the limit alone and not
  // from dropping duplicates.
  for (std::size_t i = 0; i < msgview::kMaxSourceUrls + 10; ++i) {
    many += "<img src=\"" + std::to_string(i) + "\">";
  }
  EXPECT_EQ(SourceUrls(many).size(), msgview::kMaxSourceUrls);
  // A URL one byte over the limit is left out, not cut short: a shortened one would point
  // somewhere else.
  EXPECT_TRUE(SourceUrls("<img src=\"" + std::string(msgview::kMaxContentLocation + 1, 'a') + "\">")
                  .empty());
}

TEST(ContentLocation, BodyRefersByContentIdOrLocation) {
  const std::vector<std::string> cids = {"logo@x"};
  const std::vector<std::string> urls = {"images/chart.png"};
  // The angle brackets of a Content-ID header are taken off before the comparison, as the body's
  // list holds the bare id.
  EXPECT_TRUE(msgview::BodyRefersTo(cids, urls, "<logo@x>", ""));
  EXPECT_TRUE(msgview::BodyRefersTo(cids, urls, "", "chart.png"));
  // One match is enough: a content id the body does not name does not rule out the location.
  EXPECT_TRUE(msgview::BodyRefersTo(cids, urls, "other@x", "chart.png"));
  EXPECT_FALSE(msgview::BodyRefersTo(cids, urls, "other@x", "logo.png"));
  // An attachment with neither an id nor a location is not referred to.
  EXPECT_FALSE(msgview::BodyRefersTo(cids, urls, "", ""));
}

// The ends are trimmed first, then a space or a byte outside printable ASCII becomes a percent
// sign and two hex digits. A stored line break thus turns into "%0D%0A" and cannot start another
// header line.
TEST(ContentLocation, HeaderValueIsOneLineOfPrintableAscii) {
  struct Case {
    std::string stored;
    std::optional<std::string> value;
  };
  // Refused are values that are blank, that look like an encoded word ("=?"), which a mail reader
  // would decode, or that are too long. The limit applies to the encoded text: in the last row
  // each \x01 grows to three characters.
  for (const Case &c : std::vector<Case>{
           {"http://example.com/a.png", "http://example.com/a.png"},
           {"  my image.png\t", "my%20image.png"},
           {"caf\xC3\xA9.png", "caf%C3%A9.png"},
           {"a\r\nb.png", "a%0D%0Ab.png"},
           {"", std::nullopt},
           {"   ", std::nullopt},
           {"=?utf-8?q?x?=", std::nullopt},
           {std::string(msgview::mime::kMaxContentLocationHeader, 'a'),
            std::string(msgview::mime::kMaxContentLocationHeader, 'a')},
           {std::string(msgview::mime::kMaxContentLocationHeader + 1, 'a'), std::nullopt},
           {std::string(msgview::mime::kMaxContentLocationHeader / 3 + 1, ' ') + "x" +
                std::string(msgview::mime::kMaxContentLocationHeader / 3, '\x01'),
            std::nullopt},
       }) {
    EXPECT_EQ(msgview::mime::ContentLocationValue(c.stored), c.value) << c.stored;
  }
}

// A body that names a great many content ids gives each once, the first
// kMaxCidReferences of them: found once each, not compared with every one
// found before.
TEST(ContentLocation, CidReferencesAreDistinctAndBounded) {
  // The scheme is found in any case and also outside an attribute, as in "(cid:a)", but not in the
  // middle of a word, as in "xcid:c".
  EXPECT_EQ(msgview::CidReferences("<img src=\"cid:a\"><img src='CID:b'>(cid:a) xcid:c"),
            (std::vector<std::string>{"a", "b"}));
  std::string html;
  constexpr std::size_t kNamed = 200000;
  for (std::size_t i = 0; i < kNamed; ++i) html += "<img src=\"cid:" + std::to_string(i) + "\">";
  // A repeat of the first id after the limit is long reached must neither add an entry nor move
  // one.
  html += "<img src=\"cid:0\">";
  const std::vector<std::string> ids = msgview::CidReferences(html);
  // This has to stop the test on a mismatch, since front() and back() on an empty vector are
  // undefined.
  ASSERT_EQ(ids.size(), msgview::kMaxCidReferences);
  EXPECT_EQ(ids.front(), "0");
  EXPECT_EQ(ids.back(), std::to_string(msgview::kMaxCidReferences - 1));
}

}  // namespace
