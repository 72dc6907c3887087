// The stored transport headers read as fields: each header's name and its
// value unfolded and decoded (RFC 2047 encoded words), and the mailboxes of
// an address header, for json's "headers" and for the parties whose SMTP
// address only the headers give.
#ifndef MSGVIEW_MIME_HEADER_FIELDS_H
#define MSGVIEW_MIME_HEADER_FIELDS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace msgview::mime {

struct HeaderField {
  std::string name;   // as stored (printable ASCII, no spaces)
  std::string value;  // UTF-8, unfolded, decoded, without surrounding white space
  // Unfolded but not decoded: what an address list is parsed from, since a
  // decoded word may hold a comma or a bracket.
  std::string unfolded;
};

// What HeaderFields gives at most: fields beyond the count are left out, a
// value beyond its size is cut (at a character), and once the values add
// up to the total the rest are left out.
inline constexpr std::size_t kMaxHeaderFields = 500;
inline constexpr std::size_t kMaxHeaderValue = 16 << 10;
inline constexpr std::size_t kMaxHeaderBytes = 256 << 10;

// The fields of the stored transport headers `stored`, in order. Lines end
// at CR LF, a lone CR or a lone LF, as KeptHeaders splits them; NUL bytes
// are dropped; the headers end at the first empty line. A first line that
// is not "name:" is left out with its continuations, and so is a
// continuation of nothing. Each value is unfolded (its line ends removed),
// then decoded (DecodeHeaderText); `*cut`, when asked for, tells whether a
// bound left anything out.
std::vector<HeaderField> HeaderFields(std::string_view stored, bool *cut = nullptr);

// A header value's text as UTF-8: bytes that are not UTF-8 as Windows-1252;
// RFC 2047 encoded words ("=?charset?q?...?=", "=?charset?b?...?=", the
// charset maybe with "*language") decoded where their charset is one the
// code-page tables know (UTF-8, US-ASCII, ISO-8859-n, Windows pages, the
// East Asian double-byte ones), the white space between two of them
// dropped; an encoded word that does not decode stays as it is. Control
// characters become spaces.
std::string DecodeHeaderText(std::string_view value);

// The mailboxes of an address header's unfolded value ("Name <a@b>", "a@b",
// "\"Quoted, Name\" <a@b>", groups "team: a@b, c@d;", comments left out):
// name (white space collapsed, then decoded as DecodeHeaderText decodes)
// and address, in order; at most 1000.
std::vector<std::pair<std::string, std::string>> HeaderMailboxes(std::string_view value);

// Where a party has no internet address, the one the transport headers'
// From, Sender, To and Cc give the same person: a mailbox with the same
// display name (ignoring case and surrounding quotes), or whose address is
// the party's X.500 address in its Exchange form at a real domain. Nothing
// when the headers give that person two different addresses.
std::string AddressFromHeaders(const std::vector<HeaderField> &fields, std::string_view name,
                               std::string_view storedAddress);

// The internet address of an Exchange party that another party of the
// message shows: `known` pairs an X.500 address with the internet address
// found for it; the one of `x500` (compared without regard to ASCII case,
// as Exchange compares them), or "".
std::string KnownExchangeAddress(const std::vector<std::pair<std::string, std::string>> &known,
                                 std::string_view x500);

}  // namespace msgview::mime

#endif  // MSGVIEW_MIME_HEADER_FIELDS_H
