// Fuzz target: the filter through its entry table, on messages and host
// behaviour decoded from the input (scenario.h), with the host core of
// fuzz_host.h checking every call.
//
// Each scenario runs twice on fresh instances: once as the input says (break
// answers, stops, getData/setData between reads, damaged positions, injected
// faults) and once as a reference that answers every line break with 0, so
// that each read renders the rest of the document in one pass. The faults
// strike by call number and the filter's host calls do not depend on the
// break answers, so both runs see the same streams; unless the input restored
// a damaged or earlier position, their output with the closing breaks left
// out must be the same, call for call.
#include <msgfilter/entry.h>
#include <msgfilter/extended.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "fuzz_host.h"
#include "scenario.h"

namespace fuzzfilter {
namespace {

constexpr uint32_t kFinished = 18;
// Section start calls: 21, of which 8 are routine 99.
constexpr size_t kSectionCalls = 21;
constexpr size_t kSectionStyleCalls = 8;
// A read from a finished position that only ever makes closing breaks; more
// than this many reads without finishing, beyond one for every four stored
// bytes, means the filter makes no progress. (A property dump whose routine
// answers nonzero ends a read at every record, and the smallest record
// stands for four bytes: one length of a multi-valued property. Entries
// that repeat a tag list its values again, up to the dump's bound of values
// for each part.)
constexpr size_t kMaxDrainReads = 1000;

size_t DrainBound(const Document &doc, bool dump) {
  size_t bytes = 0;
  size_t parts = 0;
  for (const auto &stream : doc.streams) {
    bytes += stream.second.size();
    const std::string &name = stream.first;
    const std::string properties = "__properties_version1.0";
    parts += name.size() >= properties.size() &&
             name.compare(name.size() - properties.size(), properties.size(), properties) == 0;
  }
  return kMaxDrainReads + bytes / 4 + (dump ? parts * VW_PROPERTY_MAX_VALUES : 0);
}

ReadPosition GetPosition(const FilterRtns &rtns, FilterProc *proc) {
  ReadPosition p;
  std::memset(&p, 0xEE, sizeof p);
  rtns.getData(&p, proc);
  return p;
}

void Damage(ReadPosition &p, const ReadStep &step) {
  uint32_t *words[9] = {&p.bufBase,   &p.bufIndex,  &p.bufFill, &p.fieldState, nullptr,
                        &p.childOpen, &p.childSize, &p.flagged, &p.valueIndex};
  for (int w = 0; w < 9; ++w) {
    if (words[w] != nullptr && (step.damageMask & (1u << w))) *words[w] = step.damage[w];
  }
}

struct DocumentResult {
  bool opened = false;
  std::vector<Call> content;  // every output call but the closing breaks
};

struct RunResult {
  std::vector<DocumentResult> documents;
  bool comparable = true;  // no damaged or earlier position was restored
};

class Runner {
 public:
  Runner(const Scenario &s, bool reference) : s_(s), reference_(reference) {}

  RunResult Run() {
    FilterRtns rtns;
    std::memset(&rtns, 0, sizeof rtns);
    if (VwGetRtns(&rtns, s_.version) != &rtns) Fail("VwGetRtns did not return its table");
    rtns_ = rtns;
    proc_ = rtns_.allocProc();
    if (proc_ == nullptr) Fail("allocProc gave no instance");
    VwWord local = 0;
    rtns_.localUp(0x10CA1u, &local, proc_);
    if (local != 0x10CA1u) Fail("localUp did not store its value");
    Output out;
    out.Register(rtns_, proc_, s_.registerBreak, s_.registerText,
                 s_.extended && s_.registerExtended);
    RunResult result;
    for (const Document &doc : s_.documents) result.documents.push_back(RunDocument(doc, out));
    result.comparable = comparable_;
    rtns_.freeProc(proc_);
    return result;
  }

 private:
  DocumentResult RunDocument(const Document &doc, Output &out) {
    DocumentResult result;
    out.Clear();
    Host host(doc, out);
    host.set_proc(proc_);

    const bool requested = s_.extended && doc.requestExtended;
    if (requested) VwRequestExtended(proc_, doc.extendedFlags);
    out.Enter("VwStreamOpen", false);
    const size_t before = out.calls().size();
    const int16_t status = rtns_.streamOpen(host.storage(), 1, 2, 3, proc_);
    out.Leave();
    // A request holds for its document only.
    extended_ = VwExtendedAccepted(proc_) != 0;
    if (extended_ != requested) Fail("extended %d for a request %d", extended_, requested);
    finished_ = extended_ ? VW_EXTENDED_FINISHED : kFinished;
    out.SetExtended(extended_);
    if (extended_) {
      // A meeting item's answer only for a meeting item, one of the kinds.
      const VwExtendedArea area = VwExtendedOf(proc_);
      if (area.meeting > VW_MEETING_OTHER ||
          (area.meeting != VW_MEETING_NONE) != (area.kind == VW_XKIND_MEETING_REQUEST)) {
        Fail("meeting %u of kind %u", area.meeting, area.kind);
      }
    }
    if (out.calls().size() != before) Fail("VwStreamOpen made output calls");
    if (status != VW_STATUS_OK && status != VW_STATUS_CANNOT_OPEN) Fail("open status %d", status);
    if (doc.faults.refuseQuery && (status == VW_STATUS_OK || host.opens() != 0)) {
      Fail("a refused query did not stop VwStreamOpen");
    }
    host.CheckOpenChildren("VwStreamOpen", status == VW_STATUS_OK);
    if (status != VW_STATUS_OK) return result;
    result.opened = true;

    const size_t sectionFrom = out.calls().size();
    out.Enter("VwStreamSection", false);
    if (rtns_.streamSection(reinterpret_cast<HostFile>(uintptr_t{0x10}), proc_) != 0) {
      Fail("VwStreamSection did not return 0");
    }
    out.Leave();
    host.CheckOpenChildren("VwStreamSection", false);
    const size_t expected = kSectionCalls - (s_.registerText ? 0 : kSectionStyleCalls);
    size_t notices = 0;
    for (size_t i = sectionFrom; i < out.calls().size(); ++i) {
      notices += out.calls()[i].routine == VW_SO_NOTICE;
    }
    if (notices > 1) Fail("VwStreamSection made %zu notices", notices);
    if (out.calls().size() - sectionFrom - notices != expected) {
      Fail("VwStreamSection made %zu output calls", out.calls().size() - sectionFrom);
    }
    const ReadPosition start = GetPosition(rtns_, proc_);
    CheckBetweenReads(start);

    bool damaged = false;  // the position was overwritten with damaged words
    bool beyondEnd = false;
    if (!reference_) {
      for (const ReadStep &step : doc.reads) {
        Read(host, out, &step, beyondEnd);
        if (!damaged) CheckBetweenReads(GetPosition(rtns_, proc_));
        ReadPosition p = GetPosition(rtns_, proc_);
        switch (step.between) {
          case Between::kNothing:
            break;
          case Between::kSameData:
            rtns_.setData(&p, proc_);
            break;
          case Between::kDamage:
            Damage(p, step);
            rtns_.setData(&p, proc_);
            damaged = true;
            comparable_ = false;
            break;
          case Between::kRewind:
            rtns_.setData(&start, proc_);
            comparable_ = false;
            break;
        }
        beyondEnd = GetPosition(rtns_, proc_).fieldState > finished_;
      }
    }
    // Render the rest: every line break answered 0, the first closing break 1.
    const size_t bound =
        DrainBound(doc, extended_ && (doc.extendedFlags & VW_EXTENDED_PROPERTIES) != 0);
    size_t reads = 0;
    do {
      if (++reads > bound) Fail("no progress after %zu reads", bound);
      Read(host, out, nullptr, beyondEnd);
    } while (GetPosition(rtns_, proc_).fieldState < finished_);
    result.content = out.Content(sectionFrom);
    return result;
  }

  // One VwStreamRead. From a position beyond the end (a damaged state above
  // 18) it must make closing breaks only and no host call.
  void Read(Host &host, Output &out, const ReadStep *step, bool beyondEnd) {
    const size_t from = out.calls().size();
    const uint64_t hostCalls = host.calls();
    out.Answer(step);
    out.Enter("VwStreamRead", true);
    const int16_t status = rtns_.streamRead(host.storage(), proc_);
    const bool answered = out.finalAnswered();
    out.Leave();
    if (status != 0) Fail("VwStreamRead returned %d", status);
    if (s_.registerBreak && !answered)
      Fail("VwStreamRead returned before a nonzero closing answer");
    host.CheckOpenChildren("VwStreamRead", false);
    if (out.openSpans() != 0) Fail("VwStreamRead returned with %zu spans open", out.openSpans());
    if (beyondEnd) {
      if (host.calls() != hostCalls) Fail("a read from a state above 18 called the host");
      for (size_t i = from; i < out.calls().size(); ++i) {
        const Call &c = out.calls()[i];
        if (c.routine != VW_SO_BREAK || c.args[0] != VW_BREAK_PASS) {
          Fail("a read from a state above 18 made output call %u", c.routine);
        }
      }
    }
  }

  // Between reads nothing is open and the buffer is empty.
  static void CheckBetweenReads(const ReadPosition &p) {
    if (p.child != nullptr || p.childOpen != 0 || p.bufBase != 0 || p.bufIndex != 0 ||
        p.bufFill != 0) {
      Fail("between reads the position holds child %p open %u base %u index %u fill %u",
           static_cast<void *>(p.child), p.childOpen, p.bufBase, p.bufIndex, p.bufFill);
    }
  }

  const Scenario &s_;
  bool reference_;
  bool extended_ = false;
  uint32_t finished_ = kFinished;
  FilterRtns rtns_{};
  FilterProc *proc_ = nullptr;
  bool comparable_ = true;
};

void Compare(const RunResult &fuzzed, const RunResult &reference) {
  for (size_t d = 0; d < fuzzed.documents.size(); ++d) {
    const auto &a = fuzzed.documents[d].content;
    const auto &b = reference.documents[d].content;
    if (fuzzed.documents[d].opened != reference.documents[d].opened) {
      Fail("document %zu opened in one run only", d);
    }
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i != a.size() || i != b.size()) {
      Fail(
          "document %zu: output differs from the one-pass render at call %zu of %zu/%zu "
          "(routine %u vs %u)",
          d, i, a.size(), b.size(), i < a.size() ? a[i].routine : 0,
          i < b.size() ? b[i].routine : 0);
    }
  }
}

// FILTER_FUZZ_TRACE=1 prints the reference output, for reading a finding.
void Trace(const RunResult &run) {
  for (size_t d = 0; d < run.documents.size(); ++d) {
    std::printf("document %zu%s\n", d, run.documents[d].opened ? "" : " (not opened)");
    for (const Call &c : run.documents[d].content) {
      if (c.routine == VW_SO_CHAR && c.args[0] >= 0x20 && c.args[0] < 0x7F) {
        std::printf("  1 '%c'\n", static_cast<char>(c.args[0]));
        continue;
      }
      std::printf("  %u", c.routine);
      for (int i = 0; i < c.argc; ++i) std::printf(" %u", c.args[static_cast<size_t>(i)]);
      std::printf("\n");
    }
  }
}

// FILTER_FUZZ_TRACE also prints the decoded scenario first.
void Dump(const Scenario &s) {
  std::printf("version %u, break %d, text %d\n", s.version, s.registerBreak, s.registerText);
  for (const Document &d : s.documents) {
    std::printf("document\n");
    for (const auto &[name, bytes] : d.streams)
      std::printf("  %s: %zu bytes\n", name.c_str(), bytes.size());
    const Faults &f = d.faults;
    auto at = [](const std::set<uint32_t> &calls) { return calls.empty() ? 0u : *calls.begin(); };
    std::printf("  faults: query %d open@%u read@%u short@%u(%u) tell@%u cap %u over@%u junk %d\n",
                f.refuseQuery, at(f.failOpenCalls), at(f.failReadCalls), f.shortReadAt,
                f.shortReadCount, at(f.failTellCalls), f.shortReadMax, f.overReportAt,
                f.junkOnFail);
    for (const ReadStep &r : d.reads) {
      std::printf("  read: lines %08x zeros %u between %d mask %03x", r.lineAnswers, r.closingZeros,
                  static_cast<int>(r.between), r.damageMask);
      for (int w = 0; w < 9; ++w) {
        if (r.damageMask & (1u << w)) std::printf(" w%d=%u", w, r.damage[w]);
      }
      std::printf("\n");
    }
  }
}

}  // namespace
}  // namespace fuzzfilter

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace fuzzfilter;
  const Scenario scenario = Decode(data, size);
  static const bool trace = std::getenv("FILTER_FUZZ_TRACE") != nullptr;
  if (trace) {
    Dump(scenario);
    std::fflush(stdout);
  }
  const RunResult fuzzed = Runner(scenario, false).Run();
  const RunResult reference = Runner(scenario, true).Run();
  if (trace) Trace(reference);
  if (fuzzed.comparable) Compare(fuzzed, reference);
  return 0;
}
