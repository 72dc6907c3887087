/*
 * Turns a Windows locale number into a language tag by scanning two constant tables, first for the
 * whole number and then for its low ten bits, so a regional tag wins over a bare language. The
 * tags are string literals, so the returned view stays valid for as long as the program runs.
 */
#include "languages.h"

#include <utility>

namespace msgview {
namespace {

// clang-format off
constexpr std::pair<uint32_t, std::string_view> kLocales[] = {
  {0x0401, "ar-SA"}, {0x0402, "bg-BG"}, {0x0403, "ca-ES"}, {0x0404, "zh-TW"},
  {0x0405, "cs-CZ"}, {0x0406, "da-DK"}, {0x0407, "de-DE"}, {0x0408, "el-GR"},
  {0x0409, "en-US"}, {0x040B, "fi-FI"}, {0x040C, "fr-FR"}, {0x040D, "he-IL"},
  {0x040E, "hu-HU"}, {0x0410, "it-IT"}, {0x0411, "ja-JP"}, {0x0412, "ko-KR"},
  {0x0413, "nl-NL"}, {0x0414, "nb-NO"}, {0x0415, "pl-PL"}, {0x0416, "pt-BR"},
  {0x0418, "ro-RO"}, {0x0419, "ru-RU"}, {0x041A, "hr-HR"}, {0x041B, "sk-SK"},
  {0x041D, "sv-SE"}, {0x041E, "th-TH"}, {0x041F, "tr-TR"}, {0x0422, "uk-UA"},
  {0x0424, "sl-SI"}, {0x0425, "et-EE"}, {0x0426, "lv-LV"}, {0x0427, "lt-LT"},
  {0x042A, "vi-VN"}, {0x0804, "zh-CN"}, {0x0807, "de-CH"}, {0x0809, "en-GB"},
  {0x080A, "es-MX"}, {0x080C, "fr-BE"}, {0x0810, "it-CH"}, {0x0813, "nl-BE"},
  {0x0816, "pt-PT"}, {0x0C04, "zh-HK"}, {0x0C07, "de-AT"}, {0x0C09, "en-AU"},
  {0x0C0A, "es-ES"}, {0x0C0C, "fr-CA"}, {0x1009, "en-CA"}, {0x100C, "fr-CH"},
  {0x1404, "zh-MO"}, {0x1409, "en-NZ"}, {0x1809, "en-IE"}, {0x040A, "es-ES"},
};
// By the primary language, the low ten bits.
constexpr std::pair<uint32_t, std::string_view> kLanguages[] = {
  {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x04, "zh"}, {0x05, "cs"}, {0x06, "da"},
  {0x07, "de"}, {0x08, "el"}, {0x09, "en"}, {0x0A, "es"}, {0x0B, "fi"}, {0x0C, "fr"},
  {0x0D, "he"}, {0x0E, "hu"}, {0x10, "it"}, {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"},
  {0x14, "no"}, {0x15, "pl"}, {0x16, "pt"}, {0x18, "ro"}, {0x19, "ru"}, {0x1A, "hr"},
  {0x1B, "sk"}, {0x1D, "sv"}, {0x1E, "th"}, {0x1F, "tr"}, {0x22, "uk"}, {0x24, "sl"},
  {0x25, "et"}, {0x26, "lv"}, {0x27, "lt"}, {0x2A, "vi"},
};
// clang-format on

}  // namespace

std::string_view LanguageTag(uint32_t lcid) {
  for (const auto &[id, tag] : kLocales) {
    // The whole number must match: 0x10407 misses "de-DE" because of its higher bit and gets "de"
    // from the second table.
    if (id == lcid) return tag;
  }
  for (const auto &[id, tag] : kLanguages) {
    // The mask drops the region: 0x1407 has no entry of its own, and 0x1407 & 0x3FF is 0x07, so it
    // gives "de".
    if (id == (lcid & 0x3FFu)) return tag;
  }
  return "en";
}

}  // namespace msgview
