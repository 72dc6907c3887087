/*
 * Finds a file name for an attachment by looking up its MIME type in a fixed table. The stored
 * type is first reduced to the bare lower-case form that the rows use; the first equal row then
 * supplies the extension and, for report types, the whole name. A type without a row keeps the
 * numbered default.
 */
#include "type_names.h"

#include <array>

namespace msgview::cli {
namespace {

// Rows are compared byte for byte with what Bare returns, so a capital letter in type would make a
// row unreachable. The views point at string literals, which live as long as the program.
struct TypeName {
  std::string_view type;       // lower case, without parameters
  std::string_view name;       // the name, or "" for "attachment N"
  std::string_view extension;  // without the dot
};

// clang-format off
constexpr std::array kTypeNames = {
  // Reports that a mail system attaches to a message of its own.
  TypeName{"message/delivery-status",          "delivery-status",          "txt"},
  TypeName{"message/global-delivery-status",   "delivery-status",          "txt"},
  TypeName{"message/disposition-notification", "disposition-notification", "txt"},
  TypeName{"message/feedback-report",          "feedback-report",          "txt"},
  TypeName{"text/rfc822-headers",              "rfc822-headers",           "txt"},
  TypeName{"message/rfc822-headers",           "rfc822-headers",           "txt"},
  // Everything else by its usual extension.
  TypeName{"message/rfc822",      "", "eml"},
  TypeName{"text/plain",          "", "txt"},
  TypeName{"text/html",           "", "html"},
  TypeName{"text/csv",            "", "csv"},
  TypeName{"text/calendar",       "", "ics"},
  TypeName{"text/vcard",          "", "vcf"},
  TypeName{"text/x-vcard",        "", "vcf"},
  TypeName{"text/xml",            "", "xml"},
  TypeName{"application/xml",     "", "xml"},
  TypeName{"application/json",    "", "json"},
  TypeName{"application/pdf",     "", "pdf"},
  TypeName{"application/rtf",     "", "rtf"},
  TypeName{"application/zip",     "", "zip"},
  TypeName{"application/gzip",    "", "gz"},
  TypeName{"application/msword",  "", "doc"},
  TypeName{"application/vnd.ms-excel", "", "xls"},
  TypeName{"application/vnd.ms-powerpoint", "", "ppt"},
  TypeName{"application/vnd.ms-outlook", "", "msg"},
  TypeName{"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "", "docx"},
  TypeName{"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "", "xlsx"},
  TypeName{"application/vnd.openxmlformats-officedocument.presentationml.presentation", "", "pptx"},
  TypeName{"application/pkcs7-mime",      "", "p7m"},
  TypeName{"application/pkcs7-signature", "", "p7s"},
  TypeName{"image/png",           "", "png"},
  TypeName{"image/jpeg",          "", "jpg"},
  TypeName{"image/gif",           "", "gif"},
  TypeName{"image/bmp",           "", "bmp"},
  TypeName{"image/tiff",          "", "tif"},
  TypeName{"image/webp",          "", "webp"},
  TypeName{"audio/mpeg",          "", "mp3"},
  TypeName{"audio/wav",           "", "wav"},
  TypeName{"video/mp4",           "", "mp4"},
};
// clang-format on

// `stored` without parameters and surrounding spaces, in lower case.
std::string Bare(std::string_view stored) {
  // Without a ';' find gives npos and the whole text stays. "Text/Plain ; charset=x" is cut to
  // "Text/Plain " here, loses its last space below and ends as "text/plain".
  stored = stored.substr(0, stored.find(';'));
  // Trailing NULs go as well as spaces, since one left at the end would keep the type from
  // equalling its row.
  while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\0'))
    stored.remove_suffix(1);
  while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
  std::string type(stored);
  // Only ASCII letters are changed, so the result does not depend on the locale.
  for (char &c : type) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return type;
}

}  // namespace

std::string NamelessFileName(std::string_view mimeType, std::size_t ordinal) {
  std::string name = "attachment " + std::to_string(ordinal);
  const std::string type = Bare(mimeType);
  for (const TypeName &row : kTypeNames) {
    if (row.type != type) continue;
    // A row with a name replaces the number too: ordinal 2 with "text/csv" gives "attachment
    // 2.csv", but with "message/feedback-report" it gives "feedback-report.txt". Two such reports
    // in one message get equal names, which the caller has to keep apart.
    if (!row.name.empty()) name = row.name;
    name += '.';
    name += row.extension;
    break;
  }
  return name;
}

}  // namespace msgview::cli
