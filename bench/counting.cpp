/*
 * Tallies output calls into the Counts whose address travels as the first user word, so that
 * object must outlive the rendering.
 */
#include "counting.h"

namespace bench {
namespace {

Counts &CountsOf(VwWord user1) { return *reinterpret_cast<Counts *>(user1); }

}  // namespace

int32_t CountChar(uint32_t ch, VwWord user1, VwWord /*user2*/) {
  Counts &counts = CountsOf(user1);
  ++counts.chars;
  counts.sum += ch;
  return 0;
}

int32_t CountTab(uint32_t /*count*/, VwWord user1, VwWord /*user2*/) {
  // Counts calls, not tabs: a call with a count of 3 adds one.
  ++CountsOf(user1).tabs;
  return 0;
}

int32_t CountBreak(uint32_t kind, uint32_t /*zero*/, VwWord user1, VwWord /*user2*/) {
  // The closing break is counted too, before 1 is returned for it.
  ++CountsOf(user1).breaks;
  return kind == VW_BREAK_PASS ? 1 : 0;
}

void RegisterCounting(const FilterRtns &rtns, FilterProc *proc, Counts *counts) {
  rtns.setSoRtn(VW_SO_CHAR, reinterpret_cast<VwRoutine>(&CountChar), proc);
  rtns.setSoRtn(VW_SO_TAB, reinterpret_cast<VwRoutine>(&CountTab), proc);
  rtns.setSoRtn(VW_SO_BREAK, reinterpret_cast<VwRoutine>(&CountBreak), proc);
  rtns.setUser(reinterpret_cast<VwWord>(counts), 0, proc);
}

}  // namespace bench
