// The pieces an RFC 5322 / MIME message is written with: encoded words
// (RFC 2047), addresses, folded header lines, quoted-printable and base64
// bodies (RFC 2045), file-name parameters (RFC 2231), content types, part
// boundaries and dates.
//
// Lines end with LF alone: the files are Unix mail files (Maildir, mbox, what
// Python's email and notmuch read); a program that submits them over SMTP
// turns the line ends into CRLF, as it does for every local mail file.
#ifndef MSGVIEW_MIME_MIME_H
#define MSGVIEW_MIME_MIME_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgview::mime {

// The longest line the writers produce, without its line end.
inline constexpr std::size_t kLineLimit = 76;

// Whether every byte of `text` is printable ASCII or a space or tab.
bool IsPlainAscii(std::string_view text);

// A header line "Name: value", folded at the spaces of `value` so that lines
// stay within kLineLimit where a word allows, with its line end. Words that
// hold anything but ASCII (or look like an encoded word) are written as
// RFC 2047 encoded words of UTF-8, Q unless B is much shorter, each at most
// 75 characters; a run of such words is one encoded text, so the spaces
// between them survive. `value` is UTF-8; line breaks and other control
// characters in it become spaces.
std::string HeaderLine(std::string_view name, std::string_view value);

// "Name: value" with its line end, folded at the spaces of `value` as
// HeaderLine folds, the value written as it is (ASCII, no control
// characters).
std::string FoldedLine(std::string_view name, std::string_view value);

// One mailbox for an address header: `addr` alone (also when the name is
// the address itself: the same letters in any case, maybe in quotes),
// `Name <addr>`, the name quoted when it holds specials, encoded when it is
// not ASCII. An Exchange X.500 address ("/o=..." up to kMaxExchangeDn bytes)
// is written in its Exchange form (ExchangeAddress). Any other address that
// is not an internet address (no '@', spaces, not ASCII) is not written:
// the party shows as its name, as an empty group ("Name:;", an encoded name
// followed by the space an encoded word needs: "=?utf-8?q?...?= :;"), which
// readers accept; "" when there is no name either.
std::string Mailbox(std::string_view name, std::string_view addr);
// Whether `name` is the address `addr` itself: equal but for ASCII case and
// surrounding white space, and maybe in single or double quotes.
bool NameIsAddress(std::string_view name, std::string_view addr);
// Whether `addr` is an Exchange X.500 address ("/o=...", any case).
bool IsX500Address(std::string_view addr);
// The longest X.500 address written in its Exchange form: beyond, the line
// could not be kept within 998 octets.
inline constexpr std::size_t kMaxExchangeDn = 256;
// The internet form Exchange gives an X.500 address (IMCEA encapsulation):
// "IMCEAEX-" and the address, each '/' as '_', each byte that is not atext
// or is '+' as "+HH" (hex, upper case), then "@invalid", the domain
// reserved for names that lead nowhere (RFC 2606). A '.' stays unless it
// would follow another or end the local part ("+2E" then), so the result
// is a dot-atom.
std::string ExchangeAddress(std::string_view x500);
// Whether `addr` can be written as an addr-spec.
bool IsInternetAddress(std::string_view addr);
// An address header of several mailboxes (Mailbox each, the empty ones left
// out), folded between them; "" when none is left.
std::string AddressHeaderLine(std::string_view name,
                              const std::vector<std::pair<std::string, std::string>> &parties);

// Quoted-printable (RFC 2045 6.7) of `bytes`, whose lines end with LF (a CR
// before an LF is dropped, any other CR is encoded): lines of at most
// kLineLimit with soft breaks, '=' and bytes outside printable ASCII encoded,
// a space or tab before a line end encoded, and "From " or '.' at the start
// of a line encoded so that mbox tools and SMTP leave the line alone. Ends
// with a line end unless `bytes` is empty.
std::string QuotedPrintable(std::string_view bytes);

// Base64 in lines of kLineLimit, each ending with LF.
std::string Base64Lines(std::string_view bytes);

// Where a streaming writer hands its output on, a block at a time.
using ChunkSink = std::function<void(std::string_view)>;

// Base64Lines of bytes that come in chunks of any size: the same lines,
// handed to `out` in blocks of at most kBlock bytes. Finish writes the last
// group and line end.
class Base64Writer {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;
  explicit Base64Writer(const ChunkSink &out) : out_(out) {}
  void Write(std::string_view bytes);
  void Finish();

 private:
  void Flush();
  const ChunkSink &out_;
  unsigned char pending_[3] = {};
  std::size_t pendingCount_ = 0;
  std::size_t column_ = 0;  // groups on the current line
  std::string block_;
};

// The file-name parameter `; name="value"` (with the leading "; "), as a
// quoted string when the name is short ASCII and holds nothing like an
// encoded word ("=?" ... "?=", which readers would decode there), else
// RFC 2231 UTF-8 (name*=UTF-8''..., or continuations name*0*=UTF-8''...;
// name*1*=... split to fit lines), each on a folded line of its own.
std::string FileNameParameter(std::string_view parameter, std::string_view fileName);

// The content type of an attachment written in base64: the stored MIME type
// when it is a well-formed type/subtype and not a composite one (multipart/*,
// message/*), else the one of the file name's extension (a table of common
// ones; never a composite one), else application/octet-stream. Lower case.
std::string ContentTypeFor(std::string_view stored, std::string_view fileName);

// A boundary for a multipart whose parts are `parts`: deterministic (from
// `*counter`, which it advances, and the parts' hash), looking random, and
// occurring in none of the parts.
std::string Boundary(const std::vector<std::string_view> &parts, std::uint64_t *counter);

// What a boundary is chosen from, for a part that is not held whole: its
// size, its first KiB and the last KiB after it, and the part itself where
// it may hold a boundary (base64 and quoted-printable text never do).
struct PartDigest {
  std::uint64_t size = 0;
  std::string head, tail;
  std::optional<std::string_view> whole;  // searched for the boundary
};
// The digest of bytes that come in chunks, as Boundary takes their hash.
class DigestSink {
 public:
  void Write(std::string_view bytes);
  PartDigest Digest() const;

 private:
  std::uint64_t size_ = 0;
  std::string head_, last_;
};
PartDigest DigestOf(std::string_view part);
// Boundary over digests: for the same parts, the same boundary.
std::string BoundaryOf(const std::vector<PartDigest> &parts, std::uint64_t *counter);

// RFC 5322 date-time ("Wed, 01 Nov 2023 00:48:31 +0000") of an RFC 3339 UTC
// time ("2023-11-01T00:48:31Z"); nullopt when `rfc3339` is not one.
std::optional<std::string> Rfc5322Date(std::string_view rfc3339);

// The charset name of a Windows code page ("windows-1252", "iso-8859-1",
// "shift_jis", "utf-8", ...); "" when the code page has no name here.
std::string_view CharsetOfCodePage(std::uint32_t codePage);

// The msg-ids (RFC 5322 3.6.4: "<" dot-atom-text "@" dot-atom-text or
// [literal] ">") of a stored Message-ID, In-Reply-To or References value, in
// order, each written again from what was parsed; whatever else the value
// holds (text, comments, encoded words, line breaks, an id that is not one)
// is left out, and so is an id holding "=?", which readers would decode as
// an encoded word. A value without '<' is one bare id ("id@host"), given
// its brackets. `*clean`, when asked for, tells whether the value was
// nothing but ids between white space.
std::vector<std::string> MessageIds(std::string_view stored, bool *clean = nullptr);

// "Name: <id1> <id2> ..." folded between the ids, with its line end; ""
// when `ids` is empty.
std::string IdHeaderLine(std::string_view name, const std::vector<std::string> &ids);

// A content id in angle brackets ("<id@host>", or without '@': content ids
// are looser than message ids) from a stored one, with or without its
// brackets; nullopt when it is empty or holds spaces, controls, non-ASCII
// bytes or "=?".
std::optional<std::string> MessageIdValue(std::string_view stored);

// A Content-Location header's value from an attachment's stored content
// location (UTF-8): spaces around it trimmed, every byte that is not
// printable ASCII (a space, a control, UTF-8 beyond ASCII) percent-encoded,
// so that the header is one unfolded line; nullopt when it is empty, holds
// "=?" (an encoded word to a mail reader) or would pass
// kMaxContentLocationHeader bytes.
inline constexpr std::size_t kMaxContentLocationHeader = 900;
std::optional<std::string> ContentLocationValue(std::string_view stored);

}  // namespace msgview::mime

#endif  // MSGVIEW_MIME_MIME_H
