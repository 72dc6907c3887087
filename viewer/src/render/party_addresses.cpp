#include "party_addresses.h"

#include "mime/mime.h"

namespace msgview {
namespace {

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
    std::string found = mime::AddressFromHeaders(headers_, party.name, address);
    if (!found.empty()) known_.emplace_back(address, std::move(found));
  }
}

std::string PartyAddresses::Found(const MessageParty &party) const {
  const std::string_view address = Trim(party.address);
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

}  // namespace msgview
