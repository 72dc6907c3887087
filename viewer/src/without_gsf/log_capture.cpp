// The host built without libgsf: no GLib logs anything, so there is nothing
// to capture.
#include "../log_capture.h"

namespace msgview {

LogCapture::LogCapture(std::vector<std::string> * /*sink*/) : previous_(nullptr) {}

LogCapture::~LogCapture() { static_cast<void>(previous_); }

}  // namespace msgview
