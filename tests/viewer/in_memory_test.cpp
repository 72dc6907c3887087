// The host over a message held in memory, as the browser page drives it: a
// storage over the caller's bytes, a session over that storage and a filter
// reached through entry points the program already has.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "renderer.h"
#include "support.h"

namespace {

using msgview::Error;
using msgview::ErrorKind;
using msgview::Filter;
using msgview::Format;
using viewertest::ReadFile;
using viewertest::TempDir;

// The entry points of the built library, as a program that links the filter
// in has them.
struct EntryPoints {
  EntryPoints() : handle(dlopen(MSGFILTER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle, nullptr) << dlerror();
    getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
    getInfo = reinterpret_cast<VwGetInfoFn>(dlsym(handle, "VwGetInfo"));
  }
  ~EntryPoints() { dlclose(handle); }
  EntryPoints(const EntryPoints &) = delete;
  EntryPoints &operator=(const EntryPoints &) = delete;
  void *handle;
  VwGetRtnsFn getRtns = nullptr;
  VwGetInfoFn getInfo = nullptr;
};

// Renders `bytes` through a session over the in-memory storage, the way
// web/glue.cpp does; false and *error as RenderMessage gives them.
bool RenderBytes(const Filter &filter, const std::string &bytes, Format format,
                 const std::string &name, std::string *out, Error *error) {
  auto storage = msgview::OpenCfbStorageInMemory(bytes.data(), bytes.size(), error);
  if (storage == nullptr) return false;
  msgview::RenderOptions options;
  options.format = format;
  options.displayName = name;
  msgview::StringSink sink;
  auto session = msgview::Session::Open(filter, std::move(storage), options, sink, error);
  if (session == nullptr) return false;
  session->Section();
  session->Read();
  session->Finish();
  *out = sink.str();
  return true;
}

TEST(InMemoryTest, AFilterFromLinkedEntryPointsRendersAsTheLoadedOne) {
  EntryPoints entry;
  Error error;
  const auto linked = Filter::FromEntryPoints(entry.getRtns, entry.getInfo, "linked", &error);
  ASSERT_NE(linked, nullptr) << error;
  EXPECT_EQ(linked->path(), "linked");
  const auto loaded = Filter::Load(MSGFILTER_LIBRARY_PATH, &error);
  ASSERT_NE(loaded, nullptr) << error;
  // Every message of examples/, in every format: the same bytes from the
  // bytes in memory through the linked filter as from the file.
  for (const char *name : {"note.msg", "appointment.msg", "contact.msg"}) {
    const std::string path = std::string(EXAMPLES_DIR) + "/" + name;
    for (Format format : {Format::kText, Format::kHtml, Format::kJson, Format::kTrace}) {
      SCOPED_TRACE(std::string(name) + " " + std::string(msgview::FileExtension(format)));
      msgview::RenderOptions options;
      options.format = format;
      options.displayName = path;
      msgview::StringSink fromFile;
      ASSERT_TRUE(msgview::RenderMessage(*loaded, path, options, fromFile, &error)) << error;
      std::string fromMemory;
      ASSERT_TRUE(RenderBytes(*linked, ReadFile(path), format, path, &fromMemory, &error)) << error;
      EXPECT_EQ(fromMemory, fromFile.str());
    }
  }
}

TEST(InMemoryTest, EntryPointsThatAreNotAMessageFilterAreRefused) {
  EntryPoints entry;
  Error error;
  const VwGetInfoFn noTypes = [](void *, uint16_t) -> int32_t { return 0; };
  EXPECT_EQ(Filter::FromEntryPoints(entry.getRtns, noTypes, "linked", &error), nullptr);
  EXPECT_EQ(msgview::Describe(error), "linked: not a message filter");
  error = {};
  EXPECT_EQ(Filter::FromEntryPoints(nullptr, entry.getInfo, "linked", &error), nullptr);
  EXPECT_EQ(msgview::Describe(error), "linked: not a message filter");
}

// What is not a message fails from memory exactly as from a file.
TEST(InMemoryTest, BadBytesFailAsTheSameFileFails) {
  EntryPoints entry;
  Error error;
  const auto filter = Filter::FromEntryPoints(entry.getRtns, entry.getInfo, "linked", &error);
  ASSERT_NE(filter, nullptr) << error;
  TempDir dir;
  const std::string note = ReadFile(std::string(EXAMPLES_DIR) + "/note.msg");
  msgfixture::MessageBuilder noProperties = viewertest::ExampleNote();
  noProperties.OmitPropertyStream();
  const std::string noPropertiesBytes = ReadFile(dir.Write("none.msg", noProperties));
  struct Case {
    const char *name;
    std::string bytes;
    ErrorKind kind;  // of the storage, kNone when it opens
  } cases[] = {
      {"empty", "", ErrorKind::kEmptyFile},
      {"text", "Subject: not a compound file\r\n", ErrorKind::kNotCompoundFile},
      {"header only", note.substr(0, 512), ErrorKind::kNone},
      {"cut short", note.substr(0, 1536), ErrorKind::kNone},
      {"no property stream", noPropertiesBytes, ErrorKind::kNone},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("case.msg", c.bytes);
    Error fromFile;
    const bool fileOpens = msgview::OpenCfbStorage(path, &fromFile) != nullptr;
    Error fromMemory;
    const bool memoryOpens =
        msgview::OpenCfbStorageInMemory(c.bytes.data(), c.bytes.size(), &fromMemory) != nullptr;
    EXPECT_EQ(memoryOpens, fileOpens);
    EXPECT_EQ(fromMemory.kind, c.kind);
    EXPECT_EQ(fromMemory, fromFile);
    // Rendering fails with the same text either way.
    msgview::RenderOptions options;
    options.format = Format::kHtml;
    msgview::StringSink sink;
    Error fileError;
    ASSERT_FALSE(msgview::RenderMessage(*filter, path, options, sink, &fileError));
    std::string out;
    Error memoryError;
    ASSERT_FALSE(RenderBytes(*filter, c.bytes, Format::kHtml, path, &out, &memoryError));
    EXPECT_EQ(memoryError, fileError);
    EXPECT_TRUE(memoryError.failed());
  }
}

// Stream names and other 8-bit texts in the html and json views: UTF-8 where
// it is well formed, each byte as Latin-1 where it is not.
TEST(InMemoryTest, TextBytesAreUtf8WhereWellFormedElseLatin1) {
  struct Case {
    const char *bytes;
    const char *html;
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA7"},
      {"caf\xE9", "caf\xC3\xA9"},                                            // a lone Latin-1 byte
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                                      // overlong '/'
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xEF\xBF\xBD"},                      // a surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xE2\x82", "\xC3\xA2\xEF\xBF\xBD"},                                  // cut short at the end
      {"\xE2\x82<", "\xC3\xA2\xEF\xBF\xBD&lt;"},  // cut short before text
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(msgview::HtmlText(c.bytes), c.html);
  }
  EXPECT_EQ(msgview::JsonString("\xE9\xC3\xA9"), "\"\\u00e9\\u00e9\"");
}

}  // namespace
