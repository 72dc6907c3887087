// The simple upper case of UTF-16 units: every unit against the generator's
// own mapping (a hash of it, upper_golden.inc), and known units of each
// kind, so that a wrong row shows by name.
#include <msgunicode/upper.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Golden {
  std::uint64_t hash;
  unsigned changed;
};
constexpr Golden kGolden[] = {
#include "upper_golden.inc"
};

TEST(UpperUnit, EveryUnitAsTheGeneratorMapsIt) {
  std::uint64_t hash = 0xCBF29CE484222325;
  unsigned changed = 0;
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::uint16_t upper = msgunicode::UpperUnit(static_cast<std::uint16_t>(unit));
    const unsigned bytes[] = {upper & 0xFFu, static_cast<unsigned>(upper) >> 8};
    for (const unsigned byte : bytes) hash = (hash ^ byte) * 0x100000001B3;
    if (upper != unit) ++changed;
  }
  EXPECT_EQ(hash, kGolden[0].hash);
  EXPECT_EQ(changed, kGolden[0].changed);
}

TEST(UpperUnit, KnownUnits) {
  const struct {
    std::uint16_t unit;
    std::uint16_t upper;
  } cases[] = {
      {'a', 'A'},       {'z', 'Z'},       {'A', 'A'},       {'`', '`'},       {'{', '{'},
      {0x00, 0x00},     {0x7F, 0x7F},     {0xB5, 0x39C},  // micro sign
      {0xDF, 0xDF},                                       // sharp s: "SS", two units
      {0xE0, 0xC0},     {0xF7, 0xF7},     {0xFE, 0xDE},     {0xFF, 0x178},    {0x101, 0x100},
      {0x131, 'I'},     {0x17F, 'S'},     {0x1C5, 0x1C4},                    // Dž to DŽ
      {0x1C6, 0x1C4},   {0x3B1, 0x391},   {0x3C2, 0x3A3},   {0x390, 0x390},  // ΐ: three
      {0x430, 0x410},   {0x450, 0x400},   {0x561, 0x531},   {0x10D0, 0x1C90}, {0x13F8, 0x13F0},
      {0x1E01, 0x1E00}, {0x1F00, 0x1F08}, {0x1F80, 0x1F80},  // two
      {0x2170, 0x2160}, {0x24D0, 0x24B6}, {0x2C30, 0x2C00}, {0x2D00, 0x10A0}, {0xA641, 0xA640},
      {0xAB70, 0x13A0}, {0xFF41, 0xFF21}, {0xFF5A, 0xFF3A}, {0x212A, 0x212A}, {0x4E2D, 0x4E2D},
      {0xD801, 0xD801}, {0xDC28, 0xDC28}, {0xFFFF, 0xFFFF},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(msgunicode::UpperUnit(c.unit), c.upper) << std::hex << c.unit;
  }
}

}  // namespace
