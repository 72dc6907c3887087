// msgfixture: what it writes, read back with the host's storage.
#include <gtest/gtest.h>

#include "msgview/storage.h"
#include "support.h"

namespace {

using msgfixture::MessageBuilder;
using viewertest::TempDir;

std::string Stream(msgview::Storage &storage, const std::string &name) {
  auto stream = storage.OpenStream(name);
  if (stream == nullptr) return "<missing>";
  std::string bytes(stream->Size(), '\0');
  std::size_t count = 0;
  EXPECT_TRUE(stream->Read(bytes.data(), bytes.size(), &count));
  EXPECT_EQ(count, bytes.size());
  return bytes;
}

std::string Le32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

std::string Entry(uint32_t tag, uint32_t flags, uint64_t value) {
  return Le32(tag) + Le32(flags) + Le32(static_cast<uint32_t>(value)) +
         Le32(static_cast<uint32_t>(value >> 32));
}

TEST(FixtureTest, WritesStringsListsEntriesAndRecipients) {
  MessageBuilder message;
  message.SetClass("IPM.Note")
      .AddInt32(msgfixture::kImportance, 2)
      .AddMultiString(0x8009101E, {"Red", "Green"})
      .AddEntry(0x80000003, 0, 0xFFFFFFFF)
      .AddUnicodeString(0x0037001F, "Hé")
      .AddRecipient({"Ann", "ann@example.com", 2});
  const std::string header =
      std::string(8, '\0') + Le32(1) + Le32(0) + Le32(1) + Le32(0) + std::string(8, '\0');
  EXPECT_EQ(message.PropertyStream(),
            header + Entry(0x001A001E, 6, 9) + Entry(0x00170003, 6, 2) + Entry(0x8009101E, 6, 8) +
                Entry(0x80000003, 0, 0xFFFFFFFF) + Entry(0x0037001F, 6, 6));

  TempDir dir;
  msgview::Error error;
  auto storage = msgview::OpenGsfStorage(dir.Write("m.msg", message), &error);
  ASSERT_NE(storage, nullptr) << error;
  EXPECT_EQ(Stream(*storage, "__properties_version1.0"), *message.PropertyStream());
  EXPECT_EQ(Stream(*storage, "__substg1.0_001A001E"), std::string("IPM.Note\0", 9));
  EXPECT_EQ(Stream(*storage, "__substg1.0_8009101E"), Le32(4) + Le32(6));
  EXPECT_EQ(Stream(*storage, "__substg1.0_8009101E-00000000"), std::string("Red\0", 4));
  EXPECT_EQ(Stream(*storage, "__substg1.0_8009101E-00000001"), std::string("Green\0", 6));
  EXPECT_EQ(Stream(*storage, "__substg1.0_0037001F"), std::string("H\0\xE9\0\0\0", 6));
  EXPECT_EQ(Stream(*storage, "__recip_version1.0_#00000000"), "<missing>") << "a storage";
}

TEST(FixtureTest, WritesTheSameBytesEveryTime) {
  TempDir dir;
  const auto a = viewertest::ReadFile(dir.Write("a.msg", viewertest::ExampleNote()));
  const auto b = viewertest::ReadFile(dir.Write("b.msg", viewertest::ExampleNote()));
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST(FixtureTest, DescriptionsBuildTheSameMessageAsTheBuilder) {
  const char *description =
      "# a comment\n"
      "class IPM.Note\n"
      "string 0E04001E Ann\n"
      "string 0x0037001E Hi \\x41\\t\\\\\n"
      "int 00170003 0x2\n"
      "list 8009101E\n"
      "value Red\n"
      "value Green\n"
      "entry 80000003 0 4294967295\n"
      "stream raw a\\0b\n"
      "string 1000001E <<END\n"
      "Hello\n"
      "\n"
      "Bye\n"
      "END\n"
      "recipient cc Ann Smith <ann@example.com>\n";
  MessageBuilder parsed;
  std::string error;
  ASSERT_TRUE(msgfixture::ParseDescription(description, &parsed, &error)) << error;
  MessageBuilder built;
  built.SetClass("IPM.Note")
      .AddString(msgfixture::kDisplayTo, "Ann")
      .AddString(msgfixture::kSubject, "Hi A\t\\")
      .AddInt32(msgfixture::kImportance, 2)
      .AddMultiString(0x8009101E, {"Red", "Green"})
      .AddEntry(0x80000003, 0, 0xFFFFFFFF)
      .AddStream("raw", std::string("a\0b", 3))
      .AddString(msgfixture::kBody, "Hello\r\n\r\nBye")
      .AddRecipient({"Ann Smith", "ann@example.com", 2});
  TempDir dir;
  EXPECT_EQ(viewertest::ReadFile(dir.Write("p.msg", parsed)),
            viewertest::ReadFile(dir.Write("b.msg", built)));
}

TEST(FixtureTest, MalformedDescriptionsNameTheLine) {
  struct Case {
    const char *text;
    const char *error;
  } cases[] = {
      {"class IPM.Note\nfrobnicate x\n", "line 2: unknown command 'frobnicate'"},
      {"string 0E04001G Ann\n", "line 1: bad tag"},
      {"int 00170003 high\n", "line 1: bad number"},
      {"int 00170003 4294967296\n", "line 1: bad number"},
      {"value Red\n", "line 1: value outside a list"},
      {"string 1000001E <<END\nHello\n", "line 1: no line END ends the text"},
      {"string 1000001E bad \\q escape\n", "line 1: unknown escape \\q"},
      {"string 1000001E \\x4\n", "line 1: \\x needs two hexadecimal digits"},
      {"recipient Ann\n", "line 1: expected NAME <EMAIL>"},
      {"stream\n", "line 1: stream needs a name"},
  };
  for (const Case &c : cases) {
    MessageBuilder builder;
    std::string error;
    EXPECT_FALSE(msgfixture::ParseDescription(c.text, &builder, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// examples/ holds what its descriptions give today.
TEST(FixtureTest, CheckedInExamplesMatchTheirDescriptions) {
  TempDir dir;
  for (const char *name : {"note", "appointment", "contact"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string(EXAMPLES_DIR) + "/" + name;
    MessageBuilder builder;
    std::string error;
    ASSERT_TRUE(msgfixture::ParseDescription(viewertest::ReadFile(base + ".txt"), &builder, &error))
        << error;
    EXPECT_EQ(viewertest::ReadFile(dir.Write("x.msg", builder)),
              viewertest::ReadFile(base + ".msg"))
        << "run examples/rebuild.sh";
  }
}

}  // namespace
