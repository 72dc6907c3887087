// Content types, charsets and boundaries.
#include <algorithm>
#include <array>
#include <utility>

#include "mime.h"

namespace msgview::mime {
namespace {

// A character allowed in a MIME token. '/' is not one, so ContentTypeFor lets it through
// separately and counts it itself.
bool IsTokenChar(unsigned char c) {
  return c > 0x20 && c < 0x7F &&
         std::string_view("()<>@,;:\\\"/[]?=").find(static_cast<char>(c)) == std::string_view::npos;
}

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 sequences stay as they are.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The common types by extension (no composite type: the bytes go in base64).
constexpr std::array<std::pair<std::string_view, std::string_view>, 44> kByExtension = {{
    {"7z", "application/x-7z-compressed"},
    {"avi", "video/x-msvideo"},
    {"bmp", "image/bmp"},
    {"csv", "text/csv"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"epub", "application/epub+zip"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ics", "text/calendar"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"m4a", "audio/mp4"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"msg", "application/vnd.ms-outlook"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"rar", "application/vnd.rar"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"txt", "text/plain"},
    {"vcf", "text/vcard"},
    {"wav", "audio/wav"},
    {"webp", "image/webp"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
    {"ico", "image/vnd.microsoft.icon"},
    {"eps", "application/postscript"},
}};

// Takes the running hash and returns it advanced, so that calls can be chained over several byte
// ranges as if they were one.
std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// A 64-bit mix (splitmix64's finaliser): neighbouring counters give unrelated
// boundaries.
std::uint64_t Mix(std::uint64_t x) {
  // Each step can be undone modulo 2^64, so two different inputs never give the same result.
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

}  // namespace

// A stored type counts only as a bare type/subtype of at most 127 bytes. One with parameters, such
// as "text/html; charset=x", fails the token test at ';' and is decided by the file name instead.
std::string ContentTypeFor(std::string_view stored, std::string_view fileName) {
  while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\0'))
    stored.remove_suffix(1);
  while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
  const std::size_t slash = stored.find('/');
  if (slash != std::string_view::npos && slash > 0 && slash + 1 < stored.size() &&
      stored.size() <= 127 &&
      std::all_of(stored.begin(), stored.end(),
                  [&](char c) { return c == '/' || IsTokenChar(static_cast<unsigned char>(c)); }) &&
      stored.find('/', slash + 1) == std::string_view::npos) {
    // A composite type (multipart/signed, message/delivery-status) would ask
    // readers to parse the base64 bytes as MIME.
    std::string type = Lower(stored);
    // A composite type falls through to the extension instead of giving up: "message/rfc822" with
    // "a.pdf" becomes "application/pdf".
    if (type.rfind("multipart/", 0) != 0 && type.rfind("message/", 0) != 0) return type;
  }
  // Only what follows the last dot counts: "a.tar.gz" is looked up as "gz", while "name." has no
  // extension and gets the default.
  const std::size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos && dot + 1 < fileName.size()) {
    const std::string extension = Lower(fileName.substr(dot + 1));
    // A linear scan, so the table needs no sorting, but its extensions must be in lower case to
    // match.
    for (const auto &[ext, type] : kByExtension) {
      if (ext == extension) return std::string(type);
    }
  }
  return "application/octet-stream";
}

// The views returned are of string literals and stay valid for the whole run. In the 28591 to
// 28605 range the ISO part number is the code page less 28590, so 28605 gives iso-8859-15; the
// numbers without a case there, such as 28604, give "".
std::string_view CharsetOfCodePage(std::uint32_t codePage) {
  switch (codePage) {
    case 437:
      return "ibm437";
    case 850:
      return "ibm850";
    case 866:
      return "ibm866";
    case 874:
      return "windows-874";
    case 932:
      return "shift_jis";
    case 936:
      return "gbk";
    case 949:
      return "ks_c_5601-1987";
    case 950:
      return "big5";
    case 1200:
      return "utf-16le";
    case 1250:
      return "windows-1250";
    case 1251:
      return "windows-1251";
    case 1252:
      return "windows-1252";
    case 1253:
      return "windows-1253";
    case 1254:
      return "windows-1254";
    case 1255:
      return "windows-1255";
    case 1256:
      return "windows-1256";
    case 1257:
      return "windows-1257";
    case 1258:
      return "windows-1258";
    case 20127:
      return "us-ascii";
    case 20866:
      return "koi8-r";
    case 21866:
      return "koi8-u";
    case 28591:
      return "iso-8859-1";
    case 28592:
      return "iso-8859-2";
    case 28593:
      return "iso-8859-3";
    case 28594:
      return "iso-8859-4";
    case 28595:
      return "iso-8859-5";
    case 28596:
      return "iso-8859-6";
    case 28597:
      return "iso-8859-7";
    case 28598:
      return "iso-8859-8";
    case 28599:
      return "iso-8859-9";
    case 28603:
      return "iso-8859-13";
    case 28605:
      return "iso-8859-15";
    case 50220:
      return "iso-2022-jp";
    case 51932:
      return "euc-jp";
    case 51949:
      return "euc-kr";
    case 54936:
      return "gb18030";
    case 65000:
      return "utf-7";
    case 65001:
      return "utf-8";
    default:
      return "";
  }
}

void DigestSink::Write(std::string_view bytes) {
  size_ += bytes.size();
  if (head_.size() < 1024) {
    const std::size_t take = std::min<std::size_t>(1024 - head_.size(), bytes.size());
    head_.append(bytes.substr(0, take));
  }
  // The last KiB: kept in a window that is cut back now and then.
  if (bytes.size() >= 1024) {
    last_.assign(bytes.substr(bytes.size() - 1024));
  } else {
    last_.append(bytes);
    if (last_.size() > 64 * 1024) last_.erase(0, last_.size() - 1024);
  }
}

PartDigest DigestSink::Digest() const {
  PartDigest digest;
  digest.size = size_;
  digest.head = head_;
  // The bytes after the first KiB, of the last KiB.
  if (size_ > 1024) {
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - 1024, 1024));
    digest.tail = last_.substr(last_.size() - tail);
  }
  return digest;
}

PartDigest DigestOf(std::string_view part) {
  DigestSink sink;
  sink.Write(part);
  PartDigest digest = sink.Digest();
  digest.whole = part;
  return digest;
}

std::string Boundary(const std::vector<std::string_view> &parts, std::uint64_t *counter) {
  std::vector<PartDigest> digests;
  digests.reserve(parts.size());
  for (const std::string_view part : parts) digests.push_back(DigestOf(part));
  return BoundaryOf(digests, counter);
}

std::string BoundaryOf(const std::vector<PartDigest> &parts, std::uint64_t *counter) {
  // The hash of each part's size and of its first and last KiB: cheap for
  // attachments of any size, and deterministic.
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const PartDigest &part : parts) {
    hash = Mix(hash ^ part.size);
    hash = Fnv1a(hash, part.head);
    if (part.size > 1024) hash = Fnv1a(hash, part.tail);
  }
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  while (true) {
    std::uint64_t value = Mix(hash ^ Mix(++*counter));
    // "=_" never occurs in quoted-printable or base64 text.
    std::string boundary = "=_mv";
    for (int i = 0; i < 13; ++i) {
      boundary += kDigits[value % 36];
      value /= 36;
    }
    boundary += "_" + std::to_string(*counter);
    const bool clash = std::any_of(parts.begin(), parts.end(), [&](const PartDigest &part) {
      return part.whole && part.whole->find(boundary) != std::string_view::npos;
    });
    if (!clash) return boundary;
  }
}

}  // namespace msgview::mime
