// Formats, label texts and output sinks.
#include <array>
#include <utility>

#include "msgview/viewer.h"

namespace msgview {

// The match is exact and case-sensitive: "HTML" gives nullopt.
std::optional<Format> ParseFormat(std::string_view name) {
  if (name == "text") return Format::kText;
  if (name == "html") return Format::kHtml;
  if (name == "json") return Format::kJson;
  if (name == "trace") return Format::kTrace;
  return std::nullopt;
}

std::string_view FileExtension(Format format) {
  switch (format) {
    case Format::kText:
      return "txt";
    case Format::kHtml:
      return "html";
    case Format::kJson:
      return "json";
    case Format::kTrace:
      return "trace";
  }
  return "txt";
}

std::string LabelText(uint32_t label) {
  // The size is part of the type. Raise it with each new label: one entry too many does not
  // compile, and one too few leaves a zero id with an empty text.
  static constexpr std::array<std::pair<uint32_t, std::string_view>, 16> kLabels = {{
      {VW_LABEL_TO, "To"},
      {VW_LABEL_CC, "Cc"},
      {VW_LABEL_SUBJECT, "Subject"},
      {VW_LABEL_FOLLOW_UP, "Follow up"},
      {VW_LABEL_FLAG_STATUS, "Flag status"},
      {VW_LABEL_CATEGORIES, "Categories"},
      {VW_LABEL_IMPORTANCE, "Importance"},
      {VW_LABEL_SENSITIVITY, "Sensitivity"},
      {VW_LABEL_LOCATION, "Location"},
      {VW_LABEL_FULL_NAME, "Full name"},
      {VW_LABEL_JOB_TITLE, "Job title"},
      {VW_LABEL_COMPANY, "Company"},
      {VW_LABEL_FILE_AS, "File as"},
      {VW_LABEL_WEB_PAGE, "Web page"},
      {VW_LABEL_BUSINESS_PHONE, "Business phone"},
      {VW_LABEL_HOME_PHONE, "Home phone"},
  }};
  for (const auto &[id, text] : kLabels) {
    if (id == label) return std::string(text);
  }
  // An id outside the table still gets a readable label, made from its decimal number.
  return "Label " + std::to_string(label);
}

FileSink::FileSink(std::FILE *file) : file_(file) {}

// The result of this last flush is lost, so a caller that must know of a failed write calls Flush
// first. The file itself stays open.
FileSink::~FileSink() { Flush(); }

void FileSink::Write(std::string_view bytes) {
  buffer_.append(bytes);
  // With 65,000 bytes waiting, a write of 1,000 passes 65,536 and sends all 66,000 at once.
  if (buffer_.size() >= 64 * 1024) Flush();
}

bool FileSink::Flush() {
  if (!buffer_.empty()) {
    // A short write is remembered in ok_, which later flushes do not set back. The buffer is
    // emptied even so, and nothing is written twice.
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) ok_ = false;
    buffer_.clear();
  }
  if (std::fflush(file_) != 0) ok_ = false;
  return ok_;
}

}  // namespace msgview
