// File names for saved attachments. The names come from the message and are
// hostile: SafeFileName turns one into a single file name that is the same
// on every system msgview's output is copied to, and NameSet keeps the names
// of one message apart.
#ifndef MSGVIEW_CLI_ATTACHMENTS_SAFE_NAME_H
#define MSGVIEW_CLI_ATTACHMENTS_SAFE_NAME_H

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace msgview::cli {

// The longest file name, in bytes of UTF-8, that msgview writes.
inline constexpr size_t kMaxFileNameBytes = 255;

// `name` made into one safe file name:
//  - '/', '\\' and the characters Windows refuses in names (: * ? " < > |)
//    become '_'; control characters (U+0000 to U+001F, U+007F to U+009F),
//    the characters that reorder text (U+202A to U+202E, U+2066 to U+2069)
//    and bytes that are not UTF-8 are dropped;
//  - leading dots, trailing dots and trailing spaces are dropped;
//  - a name Windows reserves for a device (CON, PRN, AUX, NUL, CONIN$,
//    CONOUT$, COM0 to COM9, LPT0 to LPT9, COM and LPT with a superscript
//    1, 2 or 3, in any case, alone or before an extension) gets a leading
//    '_';
//  - more than kMaxFileNameBytes bytes are cut at a character boundary
//    before the extension, which is kept.
// `extension` (".eml", or empty) is appended to what is left of `name`.
// When nothing is left, the name is `fallback` (with the extension).
std::string SafeFileName(std::string_view name, std::string_view extension,
                         std::string_view fallback);

// The names already given in one folder. Claim returns `name` itself the
// first time, then "stem (2).ext", "stem (3).ext", ... (within
// kMaxFileNameBytes). Names that differ only in ASCII case count as the
// same, as they do on the file systems of Windows and macOS. A name given
// many times costs about the same each time: its next number is kept.
class NameSet {
 public:
  std::string Claim(const std::string &name);

 private:
  std::unordered_set<std::string> taken_;                 // lower-cased
  std::unordered_map<std::string, unsigned> nextNumber_;  // lower-cased name: number to try
};

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_ATTACHMENTS_SAFE_NAME_H
