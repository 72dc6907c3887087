// The texts the host shows for the label identifiers of routine 97.
#include <array>
#include <string>
#include <utility>

#include "msgview/viewer.h"

namespace msgview {

std::string LabelText(uint32_t label) {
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
  return "Label " + std::to_string(label);
}

}  // namespace msgview
