// The expected output of a message in each format, from its fields and body
// as the filter shows them.
#ifndef MSGVIEW_TESTS_EXPECTED_H
#define MSGVIEW_TESTS_EXPECTED_H

#include <string>
#include <vector>

#include "msgview/viewer.h"
#include "player.h"
#include "renderer.h"

namespace viewertest {

// The value is unescaped and keeps '\r'; each format's function converts it as that format needs.
struct ShownField {
  uint32_t label;
  std::string value;  // line breaks as '\r', as the filter passes them
};

// The order of the fields is the order of the output: the functions below write them as they stand
// and do not sort.
struct Shown {
  std::vector<ShownField> fields;
  std::string body;  // '\r' for line breaks
};

// Text, json and html show a line break as '\n'; the trace takes the values without this step.
inline std::string Lines(std::string text) {
  for (char &c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

inline std::string ExpectedText(const Shown &m) {
  std::string out;
  for (const auto &f : m.fields) out += msgview::LabelText(f.label) + ":\t" + Lines(f.value) + "\n";
  out += "\n" + Lines(m.body);
  // back() is valid even for an empty body, since the blank line was added before. A body "a"
  // gains a newline, while "a\r" already ends in one and gains none; an empty body leaves just the
  // blank line.
  if (out.back() != '\n') out += "\n";
  return out;
}

// Line breaks are converted before JsonString escapes them, so a '\r' in a value is expected as an
// escaped '\n'. The result is one line that ends in a newline.
inline std::string ExpectedJson(const Shown &m, const std::string &file) {
  std::string out = "{\"file\": " + msgview::JsonString(file) + ", \"fields\": [";
  for (std::size_t i = 0; i < m.fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += "{\"id\": " + std::to_string(m.fields[i].label) +
           ", \"label\": " + msgview::JsonString(msgview::LabelText(m.fields[i].label)) +
           ", \"value\": " + msgview::JsonString(Lines(m.fields[i].value)) + "}";
  }
  return out + "], \"body\": " + msgview::JsonString(Lines(m.body)) + "}\n";
}

// HtmlRow and HtmlPage are given text that is already escaped, so the title is passed in plain and
// escaped here once.
inline std::string ExpectedHtml(const Shown &m, const std::string &title) {
  std::string rows;
  for (const auto &f : m.fields) {
    rows +=
        HtmlRow(msgview::HtmlText(msgview::LabelText(f.label)), msgview::HtmlText(Lines(f.value)));
  }
  return HtmlPage(msgview::HtmlText(title), rows, msgview::HtmlText(Lines(m.body)));
}

// Fields and body go in with their '\r', because the trace records what the filter passed and not
// what a reader would see.
inline std::string ExpectedTrace(const Shown &m) {
  std::string out(kSectionTrace);
  for (const auto &f : m.fields) out += TraceField(f.label, f.value);
  return out + TraceBody(m.body) + "5 2 0\n";
}

// The three examples in examples/.
inline Shown ExampleNoteShown() {
  // The fields stand in the order the filter shows them, not in the order of their label numbers.
  return {{{VW_LABEL_TO, "Ann Smith; Bob Jones"},
           {VW_LABEL_CC, "Carol White"},
           {VW_LABEL_SUBJECT, "Quarterly report"},
           {VW_LABEL_IMPORTANCE, "High"},
           {VW_LABEL_FOLLOW_UP, "Follow up"},
           {VW_LABEL_FLAG_STATUS, "Flagged"},
           {VW_LABEL_CATEGORIES, "Finance, Reports"}},
          "Hello Ann,\r\rthe quarterly report is attached.\rFigures are final.\r\rRegards,\rBob"};
}

inline Shown ExampleAppointmentShown() {
  return {{{VW_LABEL_TO, "Ann Smith; Bob Jones"},
           {VW_LABEL_SUBJECT, "Planning meeting"},
           {VW_LABEL_SENSITIVITY, "Private"},
           {VW_LABEL_LOCATION, "Room 4.12"}},
          "Agenda:\r1. Budget\r2. Schedule"};
}

inline Shown ExampleContactShown() {
  return {{{VW_LABEL_FULL_NAME, "Erin Example"},
           {VW_LABEL_JOB_TITLE, "Head of Research"},
           {VW_LABEL_BUSINESS_PHONE, "+1 555 0100"},
           {VW_LABEL_HOME_PHONE, "+1 555 0199"},
           {VW_LABEL_COMPANY, "Example Labs"},
           {VW_LABEL_FILE_AS, "Example, Erin"},
           {VW_LABEL_WEB_PAGE, "https://example.com/erin"}},
          "Met at the spring conference.\rPrefers e-mail."};
}

}  // namespace viewertest

#endif  // MSGVIEW_TESTS_EXPECTED_H
