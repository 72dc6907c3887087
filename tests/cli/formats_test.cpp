// Each format's exact output for the bundled sample messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "section_trace.h"
#include "workspace.h"

namespace clitest {
namespace {

// EXAMPLES_DIR is a macro set by the build. The tests join it to a file name with "/", and the
// joined path is expected back in the json "file" value and the "==>" headings.
const std::string kExamples = EXAMPLES_DIR;

// The number and the name go to different outputs: label becomes the json "id" and the 97 line of
// the trace, while name becomes the json "label" and the text shown before the value in text and
// html.
struct Field {
  uint32_t label;
  std::string name;
  std::string value;
};

// Fields stand in the order they must be printed, which is not numeric order: kNote has 79474
// before 79470. The body carries no final line break, because ExpectedText adds one, ExpectedTrace
// closes with its own line and ExpectedJson adds none inside the value.
struct Sample {
  std::string file;
  std::string title;  // of the html page
  std::vector<Field> fields;
  std::string body;  // lines joined with "\n"
};

const Sample kNote{"note.msg",
                   "Quarterly report",
                   {{79466, "To", "Ann Smith; Bob Jones"},
                    {79467, "Cc", "Carol White"},
                    {79469, "Subject", "Quarterly report"},
                    {79474, "Importance", "High"},
                    {79470, "Follow up", "Follow up"},
                    {79471, "Flag status", "Flagged"},
                    {79473, "Categories", "Finance, Reports"}},
                   "Hello Ann,\n\nthe quarterly report is attached.\nFigures are final.\n\n"
                   "Regards,\nBob"};

const Sample kAppointment{"appointment.msg",
                          "Planning meeting",
                          {{79466, "To", "Ann Smith; Bob Jones"},
                           {79469, "Subject", "Planning meeting"},
                           {79475, "Sensitivity", "Private"},
                           {79476, "Location", "Room 4.12"}},
                          "Agenda:\n1. Budget\n2. Schedule"};

const Sample kContact{"contact.msg",
                      "contact.msg",  // a contact has a full name, not a subject
                      {{79477, "Full name", "Erin Example"},
                       {79478, "Job title", "Head of Research"},
                       {79482, "Business phone", "+1 555 0100"},
                       {79483, "Home phone", "+1 555 0199"},
                       {79479, "Company", "Example Labs"},
                       {79480, "File as", "Example, Erin"},
                       {79481, "Web page", "https://example.com/erin"}},
                      "Met at the spring conference.\nPrefers e-mail."};

// The four per-format tests loop over this array, so a sample added here is checked in text, json,
// trace and html.
const Sample *const kSamples[] = {&kNote, &kAppointment, &kContact};

// An empty line parts the fields from the body. The first line for kNote is "To:", a tab and "Ann
// Smith; Bob Jones".
std::string ExpectedText(const Sample &sample) {
  std::string text;
  for (const Field &field : sample.fields) text += field.name + ":\t" + field.value + "\n";
  return text + "\n" + sample.body + "\n";
}

// Handles just the line break, the quote and the backslash, which is enough for these samples; a
// value with a tab or another control character would need a further case.
std::string JsonEscaped(const std::string &text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

// The file is a parameter because the output repeats the path given on the command line, not the
// bare name in the sample. Field names go in unescaped, so they must hold no quote or backslash.
std::string ExpectedJson(const Sample &sample, const std::string &file) {
  std::string json = "{\"file\": \"" + JsonEscaped(file) + "\", \"fields\": [";
  for (size_t i = 0; i < sample.fields.size(); ++i) {
    const Field &field = sample.fields[i];
    if (i > 0) json += ", ";
    json += "{\"id\": " + std::to_string(field.label) + ", \"label\": \"" + field.name +
            "\", \"value\": \"" + JsonEscaped(field.value) + "\"}";
  }
  return json + "], \"body\": \"" + JsonEscaped(sample.body) + "\"}\n";
}

using viewertest::kSectionTrace;

// One character call per character of `text`, a line break for each "\n".
std::string CharacterTrace(const std::string &text) {
  std::string trace;
  for (const char c : text) {
    // The cast keeps bytes from 0x80 up from printing as negative numbers where char is signed.
    trace += c == '\n' ? "5 1 0\n" : "1 " + std::to_string(static_cast<unsigned char>(c)) + "\n";
  }
  return trace;
}

// For the To field of kNote the lines after the two opening ones are "97 79466", "2 1", "99 28 0 3
// 0", then "1 65" for the A of Ann and so on, closed by "5 1 0".
std::string ExpectedTrace(const Sample &sample) {
  std::string trace(kSectionTrace);
  for (const Field &field : sample.fields) {
    trace += "99 28 0 4 0\n99 28 0 2 0\n97 " + std::to_string(field.label) + "\n2 1\n99 28 0 3 0\n";
    trace += CharacterTrace(field.value) + "5 1 0\n";
  }
  // The body ends in "5 2 0" instead of "5 1 0", so its last line has no break of its own.
  trace += "5 1 0\n99 28 0 5 0\n" + CharacterTrace(sample.body);
  return trace + "5 2 0\n";
}

class Formats : public Workspace {};

TEST_F(Formats, TextOfEachSample) {
  for (const Sample *sample : kSamples) {
    const RunResult run = Msgview({"--classic", kExamples + "/" + sample->file});
    EXPECT_EQ(run.exitCode, 0) << sample->file << "\n" << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ExpectedText(*sample)) << sample->file;
  }
}

TEST_F(Formats, JsonOfEachSample) {
  for (const Sample *sample : kSamples) {
    const std::string path = kExamples + "/" + sample->file;
    // The tests spell the format option in three ways, --format=json here, -f trace and -fhtml
    // below, so the spellings are covered too.
    const RunResult run = Msgview({"--classic", "--format=json", path});
    EXPECT_EQ(run.exitCode, 0) << sample->file << "\n" << run.err;
    EXPECT_EQ(run.out, ExpectedJson(*sample, path)) << sample->file;
  }
}

TEST_F(Formats, TraceOfEachSample) {
  for (const Sample *sample : kSamples) {
    const RunResult run = Msgview({"--classic", "-f", "trace", kExamples + "/" + sample->file});
    EXPECT_EQ(run.exitCode, 0) << sample->file << "\n" << run.err;
    EXPECT_EQ(run.out, ExpectedTrace(*sample)) << sample->file;
  }
}

TEST_F(Formats, HtmlOfEachSample) {
  for (const Sample *sample : kSamples) {
    const RunResult run = Msgview({"--classic", "-fhtml", kExamples + "/" + sample->file});
    // A failed run must stop the test here, since the substr at the end needs a page of at least
    // eight characters.
    ASSERT_EQ(run.exitCode, 0) << sample->file << "\n" << run.err;
    const std::string &page = run.out;
    // A backward search from position 0 can match only at the very start, so nothing may precede
    // the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << page;
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
    EXPECT_NE(page.find("<title>" + sample->title + "</title>"), std::string::npos) << page;
    // The position carries over from field to field, so a field printed before its predecessor is
    // not found. The ASSERTs below stop at the first miss, as a search from npos would fail for
    // the later fields too.
    size_t at = 0;
    for (const Field &field : sample->fields) {
      // Every field in order, label before value.
      at = page.find(field.name, at);
      ASSERT_NE(at, std::string::npos) << field.name << " in\n" << page;
      at = page.find(field.value, at);
      ASSERT_NE(at, std::string::npos) << field.value << " in\n" << page;
    }
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("http-equiv"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  }
}

// Several messages: text, html and trace separated as tail does, json as one
// object per line.
TEST_F(Formats, SeveralMessagesOnStandardOutput) {
  const std::string note = kExamples + "/note.msg";
  const std::string contact = kExamples + "/contact.msg";
  // The second heading has an empty line before it, the first has none. A single message, as in
  // TextOfEachSample, gets no heading.
  RunResult run = Msgview({"--classic", "-q", note, contact});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "==> " + note + " <==\n" + ExpectedText(kNote) + "\n==> " + contact +
                         " <==\n" + ExpectedText(kContact));
  run = Msgview({"--classic", "-q", "-f", "json", note, contact});
  EXPECT_EQ(run.out, ExpectedJson(kNote, note) + ExpectedJson(kContact, contact));
  run = Msgview({"--classic", "-q", "-f", "trace", note, contact});
  EXPECT_EQ(run.out, "==> " + note + " <==\n" + ExpectedTrace(kNote) + "\n==> " + contact +
                         " <==\n" + ExpectedTrace(kContact));
}

}  // namespace
}  // namespace clitest
