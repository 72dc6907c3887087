// The texts the host shows for the label identifiers of routine 97.
#include <array>
#include <string>
#include <utility>

#include "msgfilter/extended.h"
#include "msgview/viewer.h"

namespace msgview {

// Turns a label identifier into the English text shown for it, by looking it up in a fixed table
// that holds the basic labels first and the extended rendering's after them. An identifier the
// table lacks still gets a text, made from its number, so the caller has no error case to handle.
std::string LabelText(uint32_t label) {
  // The array's size is written out and must grow with the list: one entry too many does not
  // compile, while one too few leaves a last pair of 0 and an empty text, which would answer for
  // label 0.
  static constexpr std::array<std::pair<uint32_t, std::string_view>, 52> kLabels = {{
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
      // The extended rendering's own.
      {VW_XLABEL_FROM, "From"},
      {VW_XLABEL_SENT, "Sent"},
      {VW_XLABEL_RECEIVED, "Received"},
      {VW_XLABEL_BCC, "Bcc"},
      {VW_XLABEL_ATTACHMENT, "Attachment"},
      {VW_XLABEL_START, "Start"},
      {VW_XLABEL_END, "End"},
      {VW_XLABEL_ALL_DAY, "All day"},
      {VW_XLABEL_RECURRENCE, "Recurrence"},
      {VW_XLABEL_DUE, "Due"},
      {VW_XLABEL_STATUS, "Status"},
      {VW_XLABEL_PERCENT_COMPLETE, "% Complete"},
      {VW_XLABEL_DISPLAY_NAME, "Display name"},
      {VW_XLABEL_GIVEN_NAME, "First name"},
      {VW_XLABEL_MIDDLE_NAME, "Middle name"},
      {VW_XLABEL_SURNAME, "Last name"},
      {VW_XLABEL_TITLE, "Title"},
      {VW_XLABEL_NICKNAME, "Nickname"},
      {VW_XLABEL_DEPARTMENT, "Department"},
      {VW_XLABEL_EMAIL1, "E-mail"},
      {VW_XLABEL_EMAIL2, "E-mail 2"},
      {VW_XLABEL_EMAIL3, "E-mail 3"},
      {VW_XLABEL_MOBILE_PHONE, "Mobile phone"},
      {VW_XLABEL_BUSINESS_FAX, "Business fax"},
      {VW_XLABEL_WORK_ADDRESS, "Business address"},
      {VW_XLABEL_HOME_ADDRESS, "Home address"},
      {VW_XLABEL_BIRTHDAY, "Birthday"},
      {VW_XLABEL_REPLY_TO, "Reply-To"},
      {VW_XLABEL_CREATED, "Created"},
      {VW_XLABEL_MODIFIED, "Modified"},
      {VW_XLABEL_ANNIVERSARY, "Anniversary"},
      {VW_XLABEL_RESPONSE, "Response"},
      {VW_XLABEL_ORGANIZER, "Organizer"},
      {VW_XLABEL_REQUIRED, "Required"},
      {VW_XLABEL_OPTIONAL, "Optional"},
      {VW_XLABEL_RESOURCES, "Resources"},
  }};
  // A linear search in table order, so if an identifier were listed twice, the first text would
  // win.
  for (const auto &[id, text] : kLabels) {
    if (id == label) return std::string(text);
  }
  // The number is in decimal: 5000, if not in the table, gives "Label 5000".
  return "Label " + std::to_string(label);
}

}  // namespace msgview
