// The stored transport headers a message keeps with --keep-headers.
#ifndef MSGVIEW_MIME_KEPT_HEADERS_H
#define MSGVIEW_MIME_KEPT_HEADERS_H

#include <string>
#include <string_view>

namespace msgview::mime {

// The longest header line RFC 5322 allows, without its line end.
inline constexpr std::size_t kMaxHeaderLine = 998;

// The header lines of the stored transport headers `stored` that the
// message keeps, with LF line ends; "" when none is left.
//
// Lines end at CR LF, at a lone CR and at a lone LF alike, so that every
// reader sees the same headers whichever line end it takes; NUL bytes are
// dropped, and the headers end at the first empty line. Each header, its
// first line and its continuations, is then written or left out whole:
// - left out: a first line that is not "name:" (a name of printable ASCII
//   without spaces), with its continuations, and a continuation of nothing;
//   MIME-Version and the Content-* fields, which are written again with the
//   body and the parts; Bcc and Resent-Bcc unless `bcc`;
// - ids: Message-ID, Resent-Message-ID (their first id), In-Reply-To and
//   References as stored when they hold nothing but msg-ids, else written
//   again from the ids they hold (MessageIds), left out with none;
// - a line beyond kMaxHeaderLine octets is folded before white space (its
//   trailing white space dropped); a header that cannot be folded so is
//   left out: a word that long is a value no reader can be given whole.
std::string KeptHeaders(std::string_view stored, bool bcc = false);

}  // namespace msgview::mime

#endif  // MSGVIEW_MIME_KEPT_HEADERS_H
