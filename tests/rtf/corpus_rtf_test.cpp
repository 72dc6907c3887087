// The RTF bodies of the public sample messages (../shared/corpus): every
// "__substg1.0_10090102" stream, the message's own and its embedded
// messages', decompresses with a matching CRC, is classified, and converts
// without a notice into what its kind should look like. The counts by kind
// are printed. Skipped without the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cfb/reader.h"
#include "rtf/encapsulation.h"
#include "rtf/lzfu.h"
#include "rtf/rtf_html.h"

namespace msgview::rtf {
namespace {

constexpr std::string_view kRtfStream = "__substg1.0_10090102";
constexpr std::size_t kLimit = std::size_t{256} << 20;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

struct Body {
  std::string where;
  std::string stored;
};

// Every RTF body stream in the file, walked storage by storage (no
// recursion: a stack of storages, the reader bounds their depth).
std::vector<Body> RtfBodies(const std::filesystem::path &path) {
  std::vector<Body> bodies;
  auto reader = cfb::Reader::Open(path.string());
  if (!reader) {
    ADD_FAILURE() << path << ": " << reader.error().Message();
    return bodies;
  }
  std::vector<std::pair<cfb::Child, std::string>> storages{{reader->Root(), ""}};
  while (!storages.empty()) {
    const auto [storage, prefix] = storages.back();
    storages.pop_back();
    auto children = reader->ListChildren(storage);
    if (!children) continue;
    for (const cfb::Child &child : *children) {
      if (child.type == cfb::EntryType::kStorage) {
        // Messages only: attachments and the messages embedded in them,
        // not the named-property map (whose stream names mean other things).
        const std::string name = Lower(child.name);
        if (name.starts_with("__attach_version1.0_") || name == "__substg1.0_3701000d") {
          storages.emplace_back(child, prefix + child.name + "/");
        }
        continue;
      }
      if (Lower(child.name) != Lower(std::string(kRtfStream))) continue;
      auto stream = reader->OpenStream(child);
      if (!stream) continue;
      std::string bytes(static_cast<std::size_t>(stream->size()), '\0');
      bytes.resize(stream->ReadAt(0, bytes.data(), bytes.size()));
      bodies.push_back(Body{path.filename().string() + ":" + prefix + child.name, bytes});
    }
  }
  return bodies;
}

TEST(CorpusRtf, EveryBodyDecompressesAndConverts) {
  std::vector<std::filesystem::path> messages;
  std::error_code error;
  const std::filesystem::path folder = SHARED_CORPUS_DIR;
  if (!std::filesystem::is_directory(folder, error)) GTEST_SKIP() << "no ../shared/corpus";
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file() && Lower(entry.path().extension().string()) == ".msg") {
      messages.push_back(entry.path());
    }
  }
  std::sort(messages.begin(), messages.end());
  if (messages.empty()) GTEST_SKIP() << "no messages in ../shared/corpus";

  int html = 0;
  int text = 0;
  int native = 0;
  for (const auto &message : messages) {
    for (const Body &body : RtfBodies(message)) {
      const Decompressed rtf = Decompress(body.stored, kLimit);
      EXPECT_EQ(rtf.status, DecompressStatus::kOk) << body.where << ": " << rtf.notice;
      EXPECT_TRUE(rtf.text.starts_with("{\\rtf")) << body.where;
      switch (Classify(rtf.text)) {
        case BodyKind::kHtml: {
          ++html;
          const Converted out = DeEncapsulate(rtf.text);
          EXPECT_TRUE(out.notices.empty()) << body.where;
          const std::string lower = Lower(out.text);
          EXPECT_TRUE(lower.find("<html") != std::string::npos ||
                      lower.find("<body") != std::string::npos ||
                      lower.find("<div") != std::string::npos ||
                      lower.find("<b>") != std::string::npos)
              << body.where << ": " << out.text.substr(0, 200);
          EXPECT_EQ(out.text.find("\\htmltag"), std::string::npos) << body.where;
          break;
        }
        case BodyKind::kText: {
          ++text;
          const Converted out = DeEncapsulate(rtf.text);
          EXPECT_TRUE(out.notices.empty()) << body.where;
          EXPECT_EQ(out.text.find("\\par"), std::string::npos) << body.where;
          break;
        }
        case BodyKind::kRtf: {
          ++native;
          const Converted out = RtfToHtml(rtf.text);
          EXPECT_TRUE(out.notices.empty()) << body.where;
          EXPECT_TRUE(out.text.starts_with("<")) << body.where;
          EXPECT_EQ(out.text.find("\\par"), std::string::npos) << body.where;
          const Converted plain = RtfToText(rtf.text);
          EXPECT_TRUE(plain.notices.empty()) << body.where;
          break;
        }
      }
    }
  }
  std::cout << "RTF bodies: " << html << " encapsulated HTML, " << text << " encapsulated text, "
            << native << " ordinary RTF, in " << messages.size() << " messages\n";
  EXPECT_GT(html + text + native, 0);
}

}  // namespace
}  // namespace msgview::rtf
