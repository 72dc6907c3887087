// `msgview -f json` on every message of ../shared/corpus, checked against
// the same facts read straight from the message's streams with libgsf
// (properties.h, expectations.h): one test case per file.
//
// How a value read from the streams is compared with the JSON:
//  - 8-bit strings (001E) are decoded in the message's code page: 0x3FFD,
//    else the ANSI page of the locale 0x3FF1, else 1252 (an embedded
//    message: its own, else its parent's). UTF-16LE strings (001F) win over
//    8-bit ones of the same property. Trailing zero units are dropped.
//  - One-line values keep TAB and drop every other control character
//    (U+0000-U+001F, U+007F-U+009F); a value then empty or only spaces is
//    absent, and the next property in a fallback chain is taken.
//  - The body (0x1000) turns CR LF, a lone CR and a lone LF each into "\n",
//    and is otherwise a one-line value with its line breaks; it is compared
//    whole. No plain body but an HTML one (0x1013): `body` is only checked
//    to be a non-empty string; only an RTF body: not checked.
//  - Times are RFC 3339 UTC with whole seconds; a zero FILETIME is absent.
//  - A list (to, cc, bcc, attachments) with no item is absent. With no
//    recipient storage at all, a list whose display string (0x0E04, 0x0E03,
//    0x0E02) has a value is not checked, the others must be absent.
//  - `from`: the sent-representing party (name 0x0042) when it has a name,
//    else the sender (0x0C1A); the address is that party's own: its SMTP
//    address (0x5D02, 0x5D01) when stored, else the SMTP address of its
//    one-off entry id (0x0041, 0x0C19), else its stored address (0x0065,
//    0x0C1F). Without either name, the first address of the two parties.
//    A recipient's likewise: 0x39FE, its one-off entry id 0x0FFF, 0x3003.
//  - `categories`: the values of the string-named property "Keywords" of
//    PS_PUBLIC_STRINGS, found through the named map's streams; absent
//    without it, whatever other multi-valued string the message holds.
//  - A party (from, a recipient) whose address is not an internet one takes
//    the address the transport headers (0x007D) show beside its name in
//    From, Sender, To or Cc, when they show one address for it; a party
//    whose address is still X.500 takes the one another party with the same
//    X.500 address (any case: the sender's 0x0065 or 0x0C1F, a recipient's
//    0x3003) shows.
//  - An attachment's size is checked only when its data is a binary stream
//    (0x37010102), or absent when it has no data at all.
//  - An embedded message (method 5) is checked for its kind, subject and
//    from, and for having no `file`.
//  - `attendees` and `meeting_response` are absent but for an appointment
//    or a meeting item (IPM.Appointment, IPM.Schedule.Meeting.*).
//  - `-f text`'s From, To, Cc and Bcc lines show those parties: "Name
//    <address>", the address alone when the name is the address, an
//    Exchange party left with its X.500 address as "Name (Exchange: X500)".
//  - Keys the test does not list are not looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <set>

#include "corpus_files.h"
#include "expectations.h"
#include "json_check.h"
#include "process.h"

namespace corpusjson {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = CORPUS_JSON_DIR;

struct CorpusFile {
  fs::path path;     // empty: there is no corpus
  std::string name;  // the test's name
};

// The corpus files, each with a name GoogleTest accepts: the path below the
// corpus folder, letters and digits kept, every run of others one '_'.
std::vector<CorpusFile> Listing() {
  std::vector<CorpusFile> files;
  std::set<std::string> names;
  for (const fs::path &path : corpus::Messages(kCorpus)) {
    std::string name;
    for (const char c : fs::relative(path, kCorpus).replace_extension().generic_string()) {
      if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
        name += c;
      } else if (!name.empty() && name.back() != '_') {
        name += '_';
      }
    }
    while (!names.insert(name).second) name += "_";
    files.push_back({path, name});
  }
  if (files.empty()) files.push_back({fs::path(), "no_corpus"});
  return files;
}

// GoogleTest prints a failed case's parameter with this.
void PrintTo(const CorpusFile &file, std::ostream *out) { *out << file.path; }

class JsonConformance : public ::testing::TestWithParam<CorpusFile> {
 protected:
  void SetUp() override {
    if (GetParam().path.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
  }
};

TEST_P(JsonConformance, MatchesTheStreams) {
  const std::string path = GetParam().path.string();
  const corpus::GsfMessage message(path);
  ASSERT_TRUE(message.ok()) << path;
  const Expectation expected = Expect(message, path);

  clitest::RunSpec spec;
  spec.argv = {MSGVIEW_EXE, "--filter", MSGFILTER_LIBRARY, "-f", "json", path};
  const clitest::RunResult run = clitest::RunProgram(spec);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  const auto actual = jsoncheck::Parse(run.out);
  ASSERT_TRUE(actual) << run.out;
  ASSERT_EQ(actual->kind, jsoncheck::Value::Kind::kObject) << run.out;

  for (const std::string &difference : Compare(expected.message, *actual)) {
    ADD_FAILURE() << difference;
  }
  if (expected.bodyNonEmpty) {
    const jsoncheck::Value *body = actual->Find("body");
    EXPECT_TRUE(body != nullptr && body->kind == jsoncheck::Value::Kind::kString &&
                !body->string.empty())
        << "body: expected a non-empty string, actual "
        << (body != nullptr ? ToJson(*body) : "absent");
  }
}

// Whether a display name is its address, as text shows such a party once:
// without the spaces around it and a pair of quotes, letters in any case.
bool NameIsAddress(std::string name, const std::string &address) {
  const auto trim = [](std::string text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  };
  name = trim(name);
  if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
      name.back() == name.front()) {
    name = trim(name.substr(1, name.size() - 2));
  }
  const std::string trimmed = trim(address);
  return !trimmed.empty() && name.size() == trimmed.size() &&
         std::equal(name.begin(), name.end(), trimmed.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// A party as -f text shows it, from what the streams give it: by its
// internet address, else an Exchange party by its name and X.500 address.
std::string PartyText(const jsoncheck::Value &party) {
  const jsoncheck::Value *name = party.Find("name");
  const jsoncheck::Value *address = party.Find("address");
  const std::string n = name != nullptr ? name->string : "";
  const std::string a = address != nullptr ? address->string : "";
  if (a.empty()) return n;
  if (a.front() == '/') return n.empty() ? "Exchange: " + a : n + " (Exchange: " + a + ")";
  if (n.empty() || NameIsAddress(n, a)) return a;
  return n + " <" + a + ">";
}

// -f text: the From, To, Cc and Bcc lines show each party as the streams
// give it, an Exchange party by the internet address the message gives it
// elsewhere (the headers, another party), never its X.500 address as a
// mailbox.
TEST_P(JsonConformance, EachTextPartyLineMatchesTheStreams) {
  const std::string path = GetParam().path.string();
  const corpus::GsfMessage message(path);
  ASSERT_TRUE(message.ok()) << path;
  const Expectation expected = Expect(message, path);
  clitest::RunSpec spec;
  spec.argv = {MSGVIEW_EXE, "--filter", MSGFILTER_LIBRARY, path};
  const clitest::RunResult run = clitest::RunProgram(spec);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::pair<const char *, const char *> keys[] = {
      {"from", "From"}, {"to", "To"}, {"cc", "Cc"}, {"bcc", "Bcc"}};
  for (const auto &[key, label] : keys) {
    const jsoncheck::Value *value = expected.message.Find(key);
    if (value == nullptr) continue;  // not checked
    std::string line;
    if (value->kind == jsoncheck::Value::Kind::kObject) {
      line = PartyText(*value);
    } else if (value->kind == jsoncheck::Value::Kind::kArray) {
      for (const jsoncheck::Value &party : value->array) {
        line += (line.empty() ? "" : "; ") + PartyText(party);
      }
    }
    const std::string prefix = std::string(label) + ":\t";
    std::size_t at = run.out.rfind("\n" + prefix);
    at = run.out.compare(0, prefix.size(), prefix) == 0 ? 0 : at == std::string::npos ? at : at + 1;
    if (line.empty()) {
      EXPECT_EQ(at, std::string::npos) << prefix << "\n" << run.out;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << prefix << "\n" << run.out;
    const std::size_t end = run.out.find('\n', at);
    EXPECT_EQ(run.out.substr(at + prefix.size(), end - at - prefix.size()), line) << label;
  }
}

// A one-line value as the JSON format shows it: TAB kept, every other
// control character (C0, DEL, C1) dropped; only spaces left is none.
std::string OneLine(const std::string &utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
    // U+0080 to U+009F: C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      ++i;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out.find_first_not_of(' ') == std::string::npos ? std::string() : out;
}

// -f props: every line is an object with its path, tag, type and value, and
// the message's subject (0x0037, UTF-16 before 8-bit) is the one -f json
// shows.
TEST_P(JsonConformance, PropsDumpMatchesTheStreams) {
  const std::string path = GetParam().path.string();
  clitest::RunSpec spec;
  spec.argv = {MSGVIEW_EXE, "--filter", MSGFILTER_LIBRARY, "-f", "props", path};
  const clitest::RunResult props = clitest::RunProgram(spec);
  ASSERT_EQ(props.exitCode, 0) << props.err;
  spec.argv[4] = "json";
  const clitest::RunResult json = clitest::RunProgram(spec);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const auto message = jsoncheck::Parse(json.out);
  ASSERT_TRUE(message) << json.out;

  std::optional<std::string> wide, narrow;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < props.out.size();) {
    const std::size_t end = props.out.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the last line has no newline";
    const std::string line = props.out.substr(at, end - at);
    at = end + 1;
    ++lines;
    const auto value = jsoncheck::Parse(line);
    ASSERT_TRUE(value && value->kind == jsoncheck::Value::Kind::kObject) << line;
    for (const char *key : {"path", "tag", "type", "value"}) {
      ASSERT_NE(value->Find(key), nullptr) << key << " in " << line;
    }
    const jsoncheck::Value &tag = *value->Find("tag");
    ASSERT_EQ(tag.string.size(), 8u) << line;
    if (value->Find("path")->string != "message") continue;
    const jsoncheck::Value &text = *value->Find("value");
    if (text.kind != jsoncheck::Value::Kind::kString) continue;
    if (tag.string == "0037001F") wide = text.string;
    if (tag.string == "0037001E") narrow = text.string;
  }
  EXPECT_GT(lines, 0u);
  const jsoncheck::Value *subject = message->Find("subject");
  const std::string shown = OneLine(wide ? *wide : narrow.value_or(""));
  if (subject != nullptr) {
    EXPECT_EQ(shown, subject->string);
  } else {
    EXPECT_EQ(shown, "") << "no subject in -f json";
  }
}

// The expectations alone, with what is odd in each file's data:
//   corpus_json_tests --gtest_also_run_disabled_tests --gtest_filter='*Dump*'
TEST_P(JsonConformance, DISABLED_DumpExpectations) {
  const corpus::GsfMessage message(GetParam().path.string());
  ASSERT_TRUE(message.ok());
  const Expectation expected = Expect(message, GetParam().path.string());
  std::cout << ToJson(expected.message) << "\n";
  if (expected.bodyNonEmpty) std::cout << "  body: a non-empty string\n";
  for (const std::string &note : expected.notes) std::cout << "  note: " << note << "\n";
}

INSTANTIATE_TEST_SUITE_P(Corpus, JsonConformance, ::testing::ValuesIn(Listing()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace corpusjson
