// Shared pieces of the rendering tests: a message in an in-memory storage,
// rendering it through the driver, and expected output fragments.
#ifndef MSGFILTER_TESTS_RENDER_RENDER_HELPERS_H
#define MSGFILTER_TESTS_RENDER_RENDER_HELPERS_H

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "test_host.h"

namespace render_test {

using namespace testhost;

// The class stream of a wide document, looked for only without kClassStream.
inline const std::string kWideClassStream = "__substg1.0_001A001F";

// Field stream names.
inline const std::string kTo = "__substg1.0_0E04001E";
inline const std::string kCc = "__substg1.0_0E03001E";
inline const std::string kSubject = "__substg1.0_0037001E";
inline const std::string kFlag = "__substg1.0_800A001E";
inline const std::string kTitle = SubstgName(0x3A17001Eu);
inline const std::string kBusinessPhone = SubstgName(0x3A08001Eu);
inline const std::string kHomePhone = SubstgName(0x3A09001Eu);
inline const std::string kCompany = SubstgName(0x3A16001Eu);
inline const std::string kFileAs = SubstgName(0x8015001Eu);
inline const std::string kWebPage = SubstgName(0x3A51001Eu);
inline const std::string kBody = "__substg1.0_1000001E";
inline constexpr uint32_t kListTag = 0x9001101Eu;
inline constexpr uint32_t kDetailTag = 0x0037001Eu;

// Properties of a plain message: importance 1, sensitivity 0, no list.
inline PropertyStream PlainProperties() {
  return PropertyStream().Entry(kTagImportance, 1).Entry(kTagSensitivity, 0);
}

// A message: a class stream (unless `messageClass` is null) and properties.
struct Message {
  explicit Message(const char *messageClass, const std::string &properties = PlainProperties()) {
    if (messageClass != nullptr) storage.Put(kClassStream, Text(messageClass));
    storage.Put(kPropertyStream, properties);
  }
  Message &Put(const std::string &name, std::string bytes) {
    storage.Put(name, std::move(bytes));
    return *this;
  }
  MemStorage storage;
};

// Opens the message and starts its section, checking both statuses, then
// forgets the output and host calls so far.
inline void Prepare(Driver &driver) {
  ASSERT_EQ(driver.Open(), VW_STATUS_OK);
  ASSERT_EQ(driver.Section(), VW_STATUS_OK);
  driver.out().Clear();
  driver.storage().ClearEvents();
}

// The output of one streamRead call on a prepared instance.
inline Calls ReadOnce(Driver &driver) {
  driver.out().Clear();
  EXPECT_EQ(driver.Read(), VW_STATUS_OK);
  return driver.out().calls();
}

// Renders `message` with the default answers (every line break 0, the
// closing break 1) and returns what the one read call emitted.
inline Calls RenderRead(Message &message, DriverOptions options = {}) {
  Driver driver(message.storage, std::move(options));
  Prepare(driver);
  return ReadOnce(driver);
}

// A labelled field: the header, the text's characters and a line break.
inline Calls Field(uint32_t label, std::string_view text) {
  return FieldHeader(label) + Chars(text) + Calls{LineBreak()};
}

// The body: its opening and the text (a line break per "\n" in `text`).
inline Calls Body(std::string_view text) {
  Calls calls = BodyOpening();
  for (char c : text) calls += c == '\n' ? LineBreak() : Char(static_cast<unsigned char>(c));
  return calls;
}

}  // namespace render_test

#endif
