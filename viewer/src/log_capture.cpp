#include "log_capture.h"

#include <glib.h>

#include <mutex>

namespace msgview {
namespace {

// GLib keeps one handler per process; the receiver is per thread.
thread_local std::vector<std::string> *g_current = nullptr;

constexpr std::size_t kMaxCaptured = 1000;  // a damaged file can warn per sector

void Append(const char *domain, const char *message) {
  if (g_current->size() >= kMaxCaptured) return;
  std::string line = domain != nullptr && domain[0] != '\0' ? domain : "glib";
  line += ": ";
  // One line per message: libgsf writes some over several lines.
  for (const char *c = message != nullptr ? message : ""; *c != '\0'; ++c) {
    line += *c == '\n' || *c == '\r' ? ' ' : *c;
  }
  g_current->push_back(std::move(line));
}

void DefaultHandler(const gchar *domain, GLogLevelFlags level, const gchar *message,
                    gpointer data) {
  if (g_current != nullptr && (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) == 0) {
    Append(domain, message);
    return;
  }
  g_log_default_handler(domain, level, message, data);
}

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer data) {
  if (g_current != nullptr && (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) == 0) {
    const char *domain = nullptr;
    const char *message = nullptr;
    for (gsize i = 0; i < count; ++i) {
      if (fields[i].length >= 0) {
        // Sized fields are not text; the ones we want are zero-terminated.
        continue;
      }
      if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) {
        domain = static_cast<const char *>(fields[i].value);
      } else if (g_strcmp0(fields[i].key, "MESSAGE") == 0) {
        message = static_cast<const char *>(fields[i].value);
      }
    }
    Append(domain, message);
    return G_LOG_WRITER_HANDLED;
  }
  return g_log_writer_default(level, fields, count, data);
}

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Unstructured g_log() calls reach the default handler; structured ones
    // (and the default handler's own output) reach the writer.
    g_log_set_default_handler(DefaultHandler, nullptr);
    g_log_set_writer_func(Writer, nullptr, nullptr);
  });
}

}  // namespace

LogCapture::LogCapture(std::vector<std::string> *sink) : previous_(g_current) {
  InstallOnce();
  g_current = sink;
}

LogCapture::~LogCapture() { g_current = previous_; }

}  // namespace msgview
