// The real messages of ../shared/corpus through the reference host: every
// one, 8-bit or wide, shows the ASCII characters of its subject, recipients
// and body in text, html, json and trace. What each format must contain is
// worked out here from the message's own streams, read with libgsf.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "corpus_files.h"
#include "json_check.h"
#include "msgview/viewer.h"

namespace widetest {
namespace {

namespace fs = std::filesystem;
using msgview::Format;

const fs::path kCorpus = WIDE_CORPUS_DIR;
constexpr std::size_t kBlock = VW_BUFFER_SIZE;

// The corpus files listed as 8-bit, relative to the corpus folder.
std::set<std::string> AnsiList() {
  std::set<std::string> names;
  std::ifstream list(kCorpus / "ansi.txt");
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

// What a string stream shows, read the way a host that delivers whole
// 2048-byte blocks makes the filter read it: printable ASCII and tabs kept,
// a CR a line break that swallows the character after it within the same
// block, everything else dropped. `unit` is 1 for 8-bit text, 2 for UTF-16LE.
std::string Shown(const std::string &bytes, std::size_t unit) {
  std::string out;
  const std::size_t end = bytes.size() - bytes.size() % unit;
  for (std::size_t i = 0; i < end; i += unit) {
    uint32_t c = static_cast<unsigned char>(bytes[i]);
    if (unit == 2) c |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (c == '\r') {
      out += '\n';
      if ((i + unit) % kBlock != 0) i += unit;  // not the block's last
    } else if ((c >= 0x20 && c <= 0x7F) || c == '\t') {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string HtmlEscaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\x7F':
        out += "\xE2\x90\xA1";  // U+2421, the picture of DEL
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The trace lines of shown text: a character, a tab or a line break each.
std::string TraceOf(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "5 1 0\n";
    } else if (c == '\t') {
      out += "2 1\n";
    } else {
      out += "1 " + std::to_string(static_cast<unsigned char>(c)) + "\n";
    }
  }
  return out;
}

// One field a message shows, as worked out from its streams.
struct Expected {
  uint32_t label;  // 0: the body
  std::string labelText;
  std::string shown;
};

struct MessageFacts {
  bool wide = false;
  std::vector<Expected> fields;  // in the order shown, the body last
};

uint32_t ClassChar(const std::string &bytes, std::size_t index, std::size_t unit) {
  if (bytes.size() < (index + 1) * unit) return 0;
  uint32_t c = static_cast<unsigned char>(bytes[index * unit]);
  if (unit == 2)
    c |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[index * unit + 1])) << 8;
  return c;
}

MessageFacts FactsOf(const corpus::GsfMessage &message) {
  MessageFacts facts;
  std::optional<std::string> klass = message.Stream("__substg1.0_001A001E");
  if (!klass) {
    klass = message.Stream("__substg1.0_001A001F");
    facts.wide = klass.has_value();
  }
  const std::size_t unit = facts.wide ? 2 : 1;
  const char *type = facts.wide ? "001F" : "001E";
  const uint32_t fifth = klass ? ClassChar(*klass, 4, unit) : 0;
  const bool contact = fifth == 'C';
  const bool sticky = fifth == 'S';

  auto add = [&](const char *id, uint32_t label, const char *labelText) {
    const auto bytes = message.Stream(std::string("__substg1.0_") + id + type);
    // A stream of one character or none shows no field.
    if (bytes && bytes->size() > unit)
      facts.fields.push_back({label, labelText, Shown(*bytes, unit)});
  };
  add("0E04", VW_LABEL_TO, "To");
  add("0E03", VW_LABEL_CC, "Cc");
  if (contact) {
    add("0037", VW_LABEL_FULL_NAME, "Full name");
  } else if (!sticky) {
    add("0037", VW_LABEL_SUBJECT, "Subject");
  }
  add("1000", 0, "");
  return facts;
}

class WideCorpus : public ::testing::TestWithParam<msgview::StorageKind> {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    msgview::Error error;
    filter_ = msgview::Filter::Load(MSGFILTER_LIBRARY_PATH, &error);
    ASSERT_NE(filter_, nullptr) << error;
  }

  std::string Render(const fs::path &file, Format format) {
    msgview::StringSink sink;
    msgview::Error error;
    EXPECT_TRUE(msgview::RenderMessage(
        *filter_, file, msgview::RenderOptions{format, file.filename(), GetParam(), true}, sink,
        &error))
        << error;
    return sink.str();
  }

  std::unique_ptr<msgview::Filter> filter_;
};

// Subject, recipients and body, in text, html, json and trace.
TEST_P(WideCorpus, EveryMessageShowsItsFieldsInEveryFormat) {
  const auto files = corpus::Messages(kCorpus);
  ASSERT_FALSE(files.empty());
  const std::set<std::string> ansi = AnsiList();
  int wide = 0;
  std::map<uint32_t, int> shownByLabel;  // wide messages showing each field
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.string());
    const corpus::GsfMessage message(file);
    ASSERT_TRUE(message.ok());
    const MessageFacts facts = FactsOf(message);
    const std::string relative = fs::relative(file, kCorpus).generic_string();
    EXPECT_EQ(facts.wide, ansi.count(relative) == 0) << "ansi.txt and the streams disagree";
    wide += facts.wide ? 1 : 0;

    // Every message has a subject or a body with something to show.
    EXPECT_TRUE(std::any_of(facts.fields.begin(), facts.fields.end(), [](const Expected &f) {
      return (f.label == VW_LABEL_SUBJECT || f.label == 0) && !f.shown.empty();
    }));

    const std::string text = Render(file, Format::kText);
    const std::string html = Render(file, Format::kHtml);
    const std::string json = Render(file, Format::kJson);
    const std::string trace = Render(file, Format::kTrace);
    const auto parsed = jsoncheck::Parse(json);
    ASSERT_TRUE(parsed) << json;

    for (const Expected &field : facts.fields) {
      if (facts.wide && !field.shown.empty()) ++shownByLabel[field.label];
      SCOPED_TRACE(field.label == 0 ? "body" : field.labelText);
      if (field.label == 0) {
        EXPECT_NE(text.find("\n" + field.shown), std::string::npos);
        EXPECT_NE(html.find("<div class=\"body\">" + HtmlEscaped(field.shown) + "</div>"),
                  std::string::npos);
        EXPECT_EQ(parsed->Find("body")->string, field.shown);
        EXPECT_NE(trace.find("5 1 0\n99 28 0 5 0\n" + TraceOf(field.shown) + "5 2 0\n"),
                  std::string::npos);
        continue;
      }
      EXPECT_NE(text.find(field.labelText + ":\t" + field.shown + "\n"), std::string::npos);
      EXPECT_NE(html.find("<tr><th>" + field.labelText + "</th><td>" + HtmlEscaped(field.shown) +
                          "</td></tr>"),
                std::string::npos);
      bool found = false;
      for (const auto &f : parsed->Find("fields")->array) {
        if (f.Find("id")->number == field.label) {
          found = true;
          EXPECT_EQ(f.Find("value")->string, field.shown);
        }
      }
      EXPECT_TRUE(found);
      EXPECT_NE(trace.find("97 " + std::to_string(field.label) + "\n2 1\n99 28 0 3 0\n" +
                           TraceOf(field.shown) + "5 1 0\n"),
                std::string::npos);
    }
  }
  // The 28 wide messages of the corpus; the fields with ASCII text to show
  // among them (some have no 8-bit-representable subject, no plain body or no
  // recipients), so that the checks above are known to have run.
  EXPECT_EQ(wide, 28);
  EXPECT_EQ(shownByLabel[VW_LABEL_TO], 27);
  EXPECT_EQ(shownByLabel[VW_LABEL_CC], 6);
  EXPECT_EQ(shownByLabel[VW_LABEL_SUBJECT], 25);
  EXPECT_EQ(shownByLabel[0], 26);
}

INSTANTIATE_TEST_SUITE_P(Storages, WideCorpus,
                         ::testing::Values(msgview::StorageKind::kCfb, msgview::StorageKind::kGsf),
                         [](const auto &info) {
                           return info.param == msgview::StorageKind::kCfb ? "cfb" : "gsf";
                         });

}  // namespace
}  // namespace widetest
