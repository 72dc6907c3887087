// The extended field sequence, as data: one row per header line, the step
// that shows it, the message kinds it applies to, its label and the step's
// argument. fields.cpp takes the steps up in this order.
#ifndef MSGFILTER_SRC_EXTENDED_SEQUENCE_H
#define MSGFILTER_SRC_EXTENDED_SEQUENCE_H

#include <msgfilter/extended.h>
#include <msgfilter/output.h>

#include <cstdint>

#include "extended.h"

namespace msgfilter::extended {

enum class Step : uint8_t {
  kFrom,
  kRecipients,  // arg: role
  kTime,        // arg: Fixed slot
  kString,      // arg: property id
  kNamed,       // arg: Named slot
  kWebPage,
  kFullName,
  kImportance,
  kSensitivity,
  kFlagStatus,
  kCategories,
  kAllDay,
  kTaskStatus,
  kPercent,
  kAttachments,
  kParts,
  kStructureParts,
  kReplyTo,
  kDate,       // arg: Fixed slot of the UTC value; its local one beside it
  kEventTime,  // arg: Fixed slot: a time, or the day of an all-day event
  kAttendees,  // arg: role
  kMeetingResponse,
  kBody,
};

// Which message kinds a step applies to, as bits of VW_XKIND_*.
inline constexpr uint32_t Bit(uint32_t kind) { return 1u << kind; }
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
inline constexpr uint32_t kSchedule = Bit(VW_XKIND_APPOINTMENT) | Bit(VW_XKIND_MEETING_REQUEST);
inline constexpr uint32_t kMeeting = Bit(VW_XKIND_MEETING_REQUEST);
inline constexpr uint32_t kTasks = Bit(VW_XKIND_TASK) | Bit(VW_XKIND_TASK_REQUEST);
inline constexpr uint32_t kContact = Bit(VW_XKIND_CONTACT);
inline constexpr uint32_t kNotContact = ~kContact;
inline constexpr uint32_t kSubjectKinds = ~(kContact | Bit(VW_XKIND_STICKY_NOTE));
inline constexpr uint32_t kNotTask = ~kTasks;

struct Row {
  Step step;
  uint32_t kinds;
  uint32_t label;
  uint32_t arg;
};

// clang-format off
inline constexpr Row kSequence[] = {
  {Step::kFrom,        kNotContact,  VW_XLABEL_FROM,             0},
  {Step::kRecipients,  kNotContact,  VW_LABEL_TO,                VW_ROLE_TO},
  {Step::kRecipients,  kNotContact,  VW_LABEL_CC,                VW_ROLE_CC},
  {Step::kRecipients,  kNotContact,  VW_XLABEL_BCC,              VW_ROLE_BCC},
  {Step::kTime,        kNotContact,  VW_XLABEL_SENT,             kFixedSent},
  {Step::kTime,        kNotContact,  VW_XLABEL_RECEIVED,         kFixedReceived},
  {Step::kReplyTo,     kNotContact,  VW_XLABEL_REPLY_TO,         0},
  {Step::kTime,        kAll,         VW_XLABEL_CREATED,          kFixedCreated},
  {Step::kTime,        kAll,         VW_XLABEL_MODIFIED,         kFixedModified},
  {Step::kString,      kSubjectKinds, VW_LABEL_SUBJECT,          0x0037},
  {Step::kImportance,  kAll,         VW_LABEL_IMPORTANCE,        0},
  {Step::kSensitivity, kAll,         VW_LABEL_SENSITIVITY,       0},
  {Step::kNamed,       kAll,         VW_LABEL_FOLLOW_UP,         kNamedFlagRequest},
  {Step::kFlagStatus,  kAll,         VW_LABEL_FLAG_STATUS,       0},
  {Step::kCategories,  kNotTask,     VW_LABEL_CATEGORIES,        0},
  {Step::kNamed,       kSchedule,    VW_LABEL_LOCATION,          kNamedLocation},
  {Step::kEventTime,   kSchedule,    VW_XLABEL_START,            kFixedStart},
  {Step::kEventTime,   kSchedule,    VW_XLABEL_END,              kFixedEnd},
  {Step::kAllDay,      kSchedule,    VW_XLABEL_ALL_DAY,          0},
  {Step::kNamed,       kSchedule,    VW_XLABEL_RECURRENCE,       kNamedRecurrenceText},
  {Step::kMeetingResponse, kMeeting, VW_XLABEL_RESPONSE,         0},
  {Step::kAttendees,   kSchedule,    VW_XLABEL_ORGANIZER,        VW_ROLE_ORGANIZER},
  {Step::kAttendees,   kSchedule,    VW_XLABEL_REQUIRED,         VW_ROLE_REQUIRED},
  {Step::kAttendees,   kSchedule,    VW_XLABEL_OPTIONAL,         VW_ROLE_OPTIONAL},
  {Step::kAttendees,   kSchedule,    VW_XLABEL_RESOURCES,        VW_ROLE_RESOURCE},
  {Step::kTime,        kTasks,       VW_XLABEL_DUE,              kFixedTaskDue},
  {Step::kTaskStatus,  kTasks,       VW_XLABEL_STATUS,           0},
  {Step::kPercent,     kTasks,       VW_XLABEL_PERCENT_COMPLETE, 0},
  {Step::kFullName,    kContact,     VW_LABEL_FULL_NAME,         0x3001},
  {Step::kString,      kContact,     VW_XLABEL_GIVEN_NAME,       0x3A06},
  {Step::kString,      kContact,     VW_XLABEL_MIDDLE_NAME,      0x3A44},
  {Step::kString,      kContact,     VW_XLABEL_SURNAME,          0x3A11},
  {Step::kString,      kContact,     VW_XLABEL_TITLE,            0x3A45},
  {Step::kString,      kContact,     VW_XLABEL_NICKNAME,         0x3A4F},
  {Step::kString,      kAll,         VW_LABEL_JOB_TITLE,         0x3A17},
  {Step::kString,      kAll,         VW_LABEL_COMPANY,           0x3A16},
  {Step::kString,      kContact,     VW_XLABEL_DEPARTMENT,       0x3A18},
  {Step::kNamed,       kContact,     VW_XLABEL_EMAIL1,           kNamedEmail1},
  {Step::kNamed,       kContact,     VW_XLABEL_EMAIL2,           kNamedEmail2},
  {Step::kNamed,       kContact,     VW_XLABEL_EMAIL3,           kNamedEmail3},
  {Step::kString,      kContact,     VW_LABEL_BUSINESS_PHONE,    0x3A08},
  {Step::kString,      kContact,     VW_LABEL_HOME_PHONE,        0x3A09},
  {Step::kString,      kContact,     VW_XLABEL_MOBILE_PHONE,     0x3A1C},
  {Step::kString,      kContact,     VW_XLABEL_BUSINESS_FAX,     0x3A24},
  {Step::kNamed,       kContact,     VW_XLABEL_WORK_ADDRESS,     kNamedWorkAddress},
  {Step::kNamed,       kContact,     VW_XLABEL_HOME_ADDRESS,     kNamedHomeAddress},
  {Step::kWebPage,     kAll,         VW_LABEL_WEB_PAGE,          0},
  {Step::kNamed,       kAll,         VW_LABEL_FILE_AS,           kNamedFileUnder},
  {Step::kDate,        kContact,     VW_XLABEL_BIRTHDAY,         kFixedBirthday},
  {Step::kDate,        kContact,     VW_XLABEL_ANNIVERSARY,      kFixedAnniversary},
  {Step::kAttachments, kAll,         VW_XLABEL_ATTACHMENT,       0},
  {Step::kParts,       kAll,         0,                          0},
  {Step::kStructureParts, kAll,      0,                          0},
  {Step::kBody,        kAll,         0,                          0x1000},
};
// clang-format on

inline constexpr uint32_t kSteps = sizeof kSequence / sizeof kSequence[0];
static_assert(kSteps < VW_EXTENDED_FINISHED);

// What the steps read beside their rows' arguments: the subject a contact
// without a display name shows, and a web page that is not a contact's.
inline constexpr uint16_t kSubjectId = 0x0037;
inline constexpr uint16_t kWebPageId = 0x3A51;

}  // namespace msgfilter::extended

#endif
