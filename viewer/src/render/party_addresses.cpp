/*
 * Gathers what a message reveals about the internet addresses of its Exchange parties and words
 * those parties for display. ReadPartyAddresses parses the headers, fills each party's x500 from
 * its stream and hands the party to Know, which collects pairs of X.500 and internet address.
 * Found asks the headers first and those pairs second, so its answers are complete only once each
 * party has gone through Know.
 */
#include "party_addresses.h"

#include <optional>

#include "document_access.h"
#include "escape.h"
#include "mime/mime.h"

namespace msgview {
namespace {

// The result points into `text`, so it must not outlive it; blanks alone give an empty view.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

PartyAddresses::PartyAddresses(std::string_view transportHeaders)
    : headers_(mime::HeaderFields(transportHeaders)) {}

void PartyAddresses::Know(const MessageParty &party) {
  const std::string_view address = Trim(party.address);
  if (!party.x500.empty() && mime::IsInternetAddress(address)) {
    known_.emplace_back(party.x500, address);
  } else if (mime::IsX500Address(address)) {
    // The pair is kept only when the headers yield an address, so known_ gets no empty value from
    // here.
    std::string found = mime::AddressFromHeaders(headers_, party.name, address);
    if (!found.empty()) known_.emplace_back(address, std::move(found));
  }
}

std::string PartyAddresses::Found(const MessageParty &party) const {
  const std::string_view address = Trim(party.address);
  // Empty here means that the party's own address already serves, not that a search failed.
  if (mime::IsInternetAddress(address)) return {};
  std::string found = mime::AddressFromHeaders(headers_, party.name, address);
  if (found.empty()) found = mime::KnownExchangeAddress(known_, address);
  return found;
}

bool IsExchangeParty(const MessageParty &party) {
  return party.addressKind == VW_ADDRESS_EX ||
         (party.addressKind == VW_ADDRESS_STORED && mime::IsX500Address(Trim(party.address)));
}

std::string ExchangePartyText(const MessageParty &party, std::string_view found) {
  const std::string_view name = Trim(party.name);
  if (!found.empty()) {
    if (name.empty() || mime::NameIsAddress(name, found)) return std::string(found);
    return std::string(name) + " <" + std::string(found) + ">";
  }
  const std::string_view x500 = Trim(party.address);
  if (x500.empty()) return std::string(name);
  if (name.empty()) return "Exchange: " + std::string(x500);
  return std::string(name) + " (Exchange: " + std::string(x500) + ")";
}

PartyAddresses ReadPartyAddresses(DocumentAccess *access, std::string_view headersPath,
                                  bool headersWide, std::vector<MessageParty> &parties) {
  constexpr std::size_t kHeadersLimit = 4 << 20;
  constexpr std::size_t kX500Limit = 4 << 10;
  std::string headers;
  if (access != nullptr && !headersPath.empty()) {
    // An unreadable stream leaves the headers empty; addresses can then still come from the
    // parties' own pairs.
    if (std::optional<std::string> bytes = access->ReadStream(headersPath, kHeadersLimit)) {
      headers = headersWide ? Utf8OfUtf16(*bytes) : std::move(*bytes);
    }
  }
  PartyAddresses addresses(headers);
  for (MessageParty &party : parties) {
    if (!party.x500Path.empty() && access != nullptr) {
      if (std::optional<std::string> bytes = access->ReadStream(party.x500Path, kX500Limit)) {
        // This must be filled before Know below, which uses it as the pair's key; trailing NULs
        // would become part of that key.
        party.x500 = party.x500Wide ? Utf8OfUtf16(*bytes) : std::move(*bytes);
        while (!party.x500.empty() && party.x500.back() == '\0') party.x500.pop_back();
      }
    }
    addresses.Know(party);
  }
  return addresses;
}

}  // namespace msgview
