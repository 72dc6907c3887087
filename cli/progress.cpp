/*
 * Formats batch progress as text and keeps one bar on the last row of standard error. Update draws
 * over the row in place, and PrintLine first clears it so that an error gets a row of its own.
 * Both go by shown_, which tells whether a bar is on screen now; after a clear, the next Update
 * draws at once.
 */
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "printable.h"

namespace msgview::cli {
namespace {

size_t TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::string Duration(double seconds) {
  const long total = std::lround(seconds);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

void WriteStderr(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string ProgressLine(size_t done, size_t total, double seconds, size_t width) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char tail[96];
  if (done > 0 && rate > 0) {
    const double left = static_cast<double>(total - done) / rate;
    std::snprintf(tail, sizeof tail, " %.1f msg/s  %s left", rate, Duration(left).c_str());
  } else {
    std::snprintf(tail, sizeof tail, " -- msg/s");
  }
  const std::string count = " " + std::to_string(done) + "/" + std::to_string(total) + " ";
  // Besides the count and tail, this counts the two brackets and one column left free at the right
  // edge.
  const size_t fixed = count.size() + 2 + std::string(tail).size() + 1;
  size_t barWidth = width > fixed ? width - fixed : 0;
  if (barWidth > 40) barWidth = 40;
  std::string line = count;
  if (barWidth >= 5) {
    // With barWidth 40, 37 of 120 gives 1480 / 120 = 12 signs, then the arrow and 27 spaces. An
    // empty batch counts as full, which avoids dividing by zero.
    const size_t filled = total == 0 ? barWidth : barWidth * done / total;
    line += "[";
    line += std::string(filled, '=');
    if (filled < barWidth) line += ">" + std::string(barWidth - filled - 1, ' ');
    line += "]";
  }
  line += tail;
  // A line that filled the row could wrap, and the carriage return of the next draw would then
  // miss its start.
  if (line.size() >= width) line.resize(width > 0 ? width - 1 : 0);
  return line;
}

std::string SummaryLine(size_t rendered, size_t failed, double seconds) {
  char text[128];
  std::snprintf(text, sizeof text, "msgview: %zu rendered, %zu failed, %.1f s", rendered, failed,
                seconds);
  return text;
}

Progress::Progress(size_t total, bool bar)
    : total_(total), bar_(bar), start_(Clock::now()), lastDraw_(start_) {}

double Progress::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::PrintLine(const std::string &line) {
  Clear();
  WriteStderr(Printable(line) + "\n");
}

void Progress::Update(size_t done, bool force) {
  done_ = done;
  if (!bar_) return;
  const Clock::time_point now = Clock::now();
  if (!force && shown_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  // The closing escape erases what a longer earlier line left to the right.
  WriteStderr("\r" + ProgressLine(done, total_, Seconds(), TerminalWidth()) + "\x1b[K");
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  WriteStderr("\r\x1b[K");
  shown_ = false;
}

}  // namespace msgview::cli
