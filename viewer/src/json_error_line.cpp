// The JSON line of a message that failed: what a pipeline reading JSON
// Lines gets in place of the message's object.
#include "msgview/error.h"
#include "render/escape.h"

namespace msgview {

std::string JsonErrorLine(std::string_view file, const Error &error) {
  return "{\"file\": " + JsonString(file) + ", \"error\": " + JsonString(Describe(error)) + "}\n";
}

}  // namespace msgview
