// Plays the filter's call sequences into a renderer directly, so that the
// formats can be checked without the filter.
#ifndef MSGVIEW_TESTS_PLAYER_H
#define MSGVIEW_TESTS_PLAYER_H

#include <string_view>

#include "renderer.h"
#include "section_trace.h"

namespace viewertest {

// Drives a Renderer with the calls a filter would make for a message, and builds the trace and
// html texts expected for them. Section comes first, then a Field for each header line, then Body
// and PassEnd; Finish is called only by ExampleNote, so a test that plays the pieces itself must
// call it on its renderer. The Trace functions mirror the methods of similar name call by call, so
// a change to one side needs the same change in the other.
class Player {
 public:
  explicit Player(msgview::Renderer &r) : r_(r) {}

  // The 21 calls of the section start.
  void Section() {
    r_.SectionStart(0, 0, 0);
    r_.SectionFormat(VW_SECTION_FORMAT);
    for (uint32_t index = 1; index <= 5; ++index) {
      // Definition 1 carries ~0u where the others carry 1, and only 4 and 5 have a 1 in the third
      // field. Definition 3 has no calls between its begin and end.
      const DefinitionRecord d{28, index, index >= 4 ? 1u : 0u, 0, 0, index == 1 ? ~0u : 1u, 0};
      r_.DefineBegin(VW_DEFINITION_TAG, index, &d);
      if (index == 1) {
        r_.Style(8, 2, 0, 0);
        r_.Style(8, 4, 0, 0);
        r_.Style(8, 3, 0, 0);
      } else if (index == 2) {
        r_.Style(8, 2, 1, 0);
      } else if (index == 4) {
        r_.Style(21, 0, 0, 0);
        const LayoutRecord layout{1, 0, 0, 2160};
        r_.Layout(&layout);
        r_.Style(23, 0, 0, 0);
        r_.Style(13, 2160, 0, 0);
      } else if (index == 5) {
        r_.Style(13, 0, 0, 0);
      }
      r_.DefineEnd(VW_DEFINITION_TAG, index);
    }
  }
  void Header(uint32_t label) {
    r_.Style(28, 0, 4, 0);
    r_.Style(28, 0, 2, 0);
    r_.Label(label);
    r_.Tab(1);
    r_.Style(28, 0, 3, 0);
  }
  // Characters; CR gives a line break, TAB a tab call.
  void Text(std::string_view text) {
    // Unsigned, so that a byte such as 0xE9 reaches Char as 233 and not as a negative number.
    for (unsigned char c : text) {
      if (c == '\r') {
        r_.Break(VW_BREAK_LINE, 0);
      } else if (c == '\t') {
        r_.Tab(1);
      } else {
        r_.Char(c);
      }
    }
  }
  void Field(uint32_t label, std::string_view value) {
    Header(label);
    Text(value);
    r_.Break(VW_BREAK_LINE, 0);
  }
  void Body(std::string_view text) {
    // This break comes on top of the one that ends the last field, which gives the empty line
    // before the body in the text format.
    r_.Break(VW_BREAK_LINE, 0);
    r_.Style(28, 0, 5, 0);
    Text(text);
  }
  void PassEnd() { r_.Break(VW_BREAK_PASS, 0); }

  // The interface's worked example: To Ann, Subject Hi, body Hello CR Bye.
  void ExampleNote() {
    Section();
    Field(VW_LABEL_TO, "Ann");
    Field(VW_LABEL_SUBJECT, "Hi");
    Body("Hello\rBye");
    PassEnd();
    r_.Finish();
  }

 private:
  // Not owned: the renderer must outlive the player.
  msgview::Renderer &r_;
};

// One line for each call in Header: the first number names the call (99 a style, 97 a label, 2 a
// tab) and its arguments follow.
inline std::string TraceHeader(uint32_t label) {
  return "99 28 0 4 0\n99 28 0 2 0\n97 " + std::to_string(label) + "\n2 1\n99 28 0 3 0\n";
}

// "A\r" gives "1 65" and then "5 1 0", each on its own line.
inline std::string TraceText(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "5 1 0\n";
    } else if (c == '\t') {
      out += "2 1\n";
    } else {
      out += "1 " + std::to_string(c) + "\n";
    }
  }
  return out;
}

inline std::string TraceField(uint32_t label, std::string_view value) {
  return TraceHeader(label) + TraceText(value) + "5 1 0\n";
}

inline std::string TraceBody(std::string_view text) {
  return "5 1 0\n99 28 0 5 0\n" + TraceText(text);
}

// The page the html renderer writes around its table and body.
inline std::string HtmlPage(std::string_view title, std::string_view rows, std::string_view body,
                            bool hasBody = true) {
  // Title, rows and body go in as they are, so the caller passes them already escaped.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  page += title;
  page +=
      "</title>\n<style>\n"
      "body{font:15px/1.45 sans-serif;margin:2em;color:#1d1d1d;background:#fff}\n"
      "table.fields{border-collapse:collapse;margin:0 0 1.5em}\n"
      "table.fields th{text-align:left;vertical-align:top;padding:.2em 1.2em .2em 0;"
      "color:#555;font-weight:600;white-space:nowrap}\n"
      "table.fields td{padding:.2em 0;white-space:pre-wrap}\n"
      "div.body{white-space:pre-wrap;border-top:1px solid #ccc;padding-top:1em}\n"
      "</style>\n</head>\n<body>\n";
  // Without rows the table is left out altogether, not written empty.
  if (!rows.empty()) {
    page += "<table class=\"fields\">\n";
    page += rows;
    page += "</table>\n";
  }
  // An empty body still gets its div; only hasBody = false leaves it out.
  if (hasBody) {
    page += "<div class=\"body\">";
    page += body;
    page += "</div>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

inline std::string HtmlRow(std::string_view label, std::string_view value) {
  return "<tr><th>" + std::string(label) + "</th><td>" + std::string(value) + "</td></tr>\n";
}

}  // namespace viewertest

#endif  // MSGVIEW_TESTS_PLAYER_H
