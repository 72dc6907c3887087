// The internet addresses of a message's parties that store none (Exchange
// parties): the one the transport headers give the same person, else the
// one another party with the same X.500 address shows (docs/json.md). One
// rule for json, text and html. And how text and html show an Exchange
// party: "Name <smtp>" once an internet address is found, else its name and
// its X.500 address, "Name (Exchange: /o=ORG/ou=.../cn=NAME)".
#ifndef MSGVIEW_RENDER_PARTY_ADDRESSES_H
#define MSGVIEW_RENDER_PARTY_ADDRESSES_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "message_value.h"
#include "mime/header_fields.h"

namespace msgview {

class PartyAddresses {
 public:
  // The transport headers as stored (UTF-8, or bytes), "" when none.
  explicit PartyAddresses(std::string_view transportHeaders);

  const std::vector<mime::HeaderField> &headers() const { return headers_; }
  // Notes what a party of the message tells of an X.500 address: its
  // internet address beside it, or the one the headers give it. Every party
  // is noted before any is resolved.
  void Know(const MessageParty &party);
  // The internet address found for a party whose own address is none (an
  // X.500 address, or nothing); "" when there is none to find.
  std::string Found(const MessageParty &party) const;

 private:
  std::vector<mime::HeaderField> headers_;
  std::vector<std::pair<std::string, std::string>> known_;
};

class DocumentAccess;

// The addresses the message gives its parties, for text and html: the
// transport headers read from `headersPath` (UTF-16LE with `headersWide`;
// none when empty) and each party's X.500 address read from its stream into
// `x500`, every party then noted. Without `access`, the parties as they are.
PartyAddresses ReadPartyAddresses(DocumentAccess *access, std::string_view headersPath,
                                  bool headersWide, std::vector<MessageParty> &parties);

// Whether text and html show the party as an Exchange one: its address is
// of kind VW_ADDRESS_EX, or of no stored type and an X.500 address.
bool IsExchangeParty(const MessageParty &party);

// The text of an Exchange party in text and html: with
// `found` (an internet address) "Name <found>", or `found` alone when the
// party has no name or its name is that address; else the name and its
// X.500 address, "Name (Exchange: X500)", or "Exchange: X500" without a name.
std::string ExchangePartyText(const MessageParty &party, std::string_view found);

}  // namespace msgview

#endif  // MSGVIEW_RENDER_PARTY_ADDRESSES_H
