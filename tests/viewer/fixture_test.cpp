// msgfixture: what it writes, read back with the host's storage.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgview/storage.h"
#include "support.h"

namespace {

using msgfixture::MessageBuilder;
using viewertest::TempDir;

// Reads a whole top-level stream through the host's storage. A name that does not open gives the
// marker "<missing>", so a comparison fails with readable text instead of a null dereference, and
// a test can also expect the marker.
std::string Stream(msgview::Storage &storage, const std::string &name) {
  auto stream = storage.OpenStream(name);
  if (stream == nullptr) return "<missing>";
  // The buffer takes its length from Size(), and one Read must fill it; a short read fails the
  // count check.
  std::string bytes(stream->Size(), '\0');
  std::size_t count = 0;
  EXPECT_TRUE(stream->Read(bytes.data(), bytes.size(), &count));
  EXPECT_EQ(count, bytes.size());
  return bytes;
}

// Low byte first whatever the machine's own order: 0x8208 gives 08 82 00 00.
std::string Le32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// One 16-byte property entry: tag, flags, then the 64-bit value with its low half first. For
// strings, binaries and lists the expected value is the byte length of the data, which lives in a
// stream of its own.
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
  // The 32-byte header of a top-level message. The recipient and attachment numbers each appear
  // twice, as next id and as count, here 1 and 0.
  const std::string header =
      std::string(8, '\0') + Le32(1) + Le32(0) + Le32(1) + Le32(0) + std::string(8, '\0');
  // Entries stand in the order of the Add calls. The lengths include the terminator: "IPM.Note" is
  // 8 + 1 = 9, and "Hé" is two UTF-16 units plus a zero unit, 6 bytes. The list's 8 is two 4-byte
  // lengths, not the size of its strings.
  EXPECT_EQ(message.PropertyStream(),
            header + Entry(0x001A001E, 6, 9) + Entry(0x00170003, 6, 2) + Entry(0x8009101E, 6, 8) +
                Entry(0x80000003, 0, 0xFFFFFFFF) + Entry(0x0037001F, 6, 6));

  TempDir dir;
  msgview::Error error;
  auto storage = msgview::OpenGsfStorage(dir.Write("m.msg", message), &error);
  ASSERT_NE(storage, nullptr) << error;
  EXPECT_EQ(Stream(*storage, "__properties_version1.0"), *message.PropertyStream());
  // The explicit length keeps the final zero, which a std::string made from the bare literal would
  // drop.
  EXPECT_EQ(Stream(*storage, "__substg1.0_001A001E"), std::string("IPM.Note\0", 9));
  // A list's own stream holds just the lengths, 4 for "Red" and 6 for "Green" with their zeros;
  // the strings are in streams suffixed with the index in hexadecimal.
  EXPECT_EQ(Stream(*storage, "__substg1.0_8009101E"), Le32(4) + Le32(6));
  EXPECT_EQ(Stream(*storage, "__substg1.0_8009101E-00000000"), std::string("Red\0", 4));
  EXPECT_EQ(Stream(*storage, "__substg1.0_8009101E-00000001"), std::string("Green\0", 6));
  EXPECT_EQ(Stream(*storage, "__substg1.0_0037001F"), std::string("H\0\xE9\0\0\0", 6));
  EXPECT_EQ(Stream(*storage, "__recip_version1.0_#00000000"), "<missing>") << "a storage";
}

// A stream below the root, read with libgsf: `path` is its names from the top.
std::string NestedStream(const std::string &file, const std::vector<std::string> &path) {
  GsfInput *input = gsf_input_stdio_new(file.c_str(), nullptr);
  if (input == nullptr) return "<no file>";
  GsfInfile *root = gsf_infile_msole_new(input, nullptr);
  // The infile holds on to its source itself, so the local reference can go at once, before the
  // null check, and both outcomes release it.
  g_object_unref(input);
  if (root == nullptr) return "<not a compound file>";
  GsfInput *at = GSF_INPUT(root);
  // Stays as it is when the walk below ends on a null, whichever name of the path was not found.
  std::string bytes = "<missing>";
  for (size_t i = 0; i < path.size() && at != nullptr; ++i) {
    // The child has to be fetched while its parent is still referenced; only then is the parent
    // released. A plain input with names left over has no children, so the walk ends in
    // "<missing>".
    GsfInput *next =
        GSF_IS_INFILE(at) ? gsf_infile_child_by_name(GSF_INFILE(at), path[i].c_str()) : nullptr;
    g_object_unref(at);
    at = next;
  }
  if (at != nullptr) {
    // libgsf may hand out streams of a compound file as GsfInfile objects too, so the type alone
    // does not tell them from storages; a negative child count marks a stream.
    if (!GSF_IS_INFILE(at) || gsf_infile_num_children(GSF_INFILE(at)) < 0) {
      const auto size = static_cast<size_t>(gsf_input_size(at));
      bytes.assign(size, '\0');
      // An empty stream skips the read and gives an empty string.
      if (size != 0 &&
          gsf_input_read(at, size, reinterpret_cast<guint8 *>(bytes.data())) == nullptr)
        bytes = "<unreadable>";
    } else {
      bytes = "<a storage>";
    }
    g_object_unref(at);
  }
  return bytes;
}

TEST(FixtureTest, WritesAttachmentsEmbeddedMessagesNamedPropertiesAndFixedTypes) {
  // Both 32-bit halves are nonzero and differ, so swapped or lost halves would show in the entry.
  constexpr uint64_t kTicks = 0x01D5'0000'1234'5678ull;
  MessageBuilder embedded;
  embedded.SetClass("IPM.Note").AddString(msgfixture::kSubject, "Inner");
  embedded.AddRecipient({"Bob", "bob@example.com", 1});
  MessageBuilder byValue;
  byValue.AddInt32(msgfixture::kAttachMethod, 1)
      .AddString(msgfixture::kAttachLongFilename, "a.bin")
      .AddBinary(msgfixture::kAttachData, std::string("\x00\x01\xFF", 3));
  MessageBuilder asMessage;
  asMessage.AddInt32(msgfixture::kAttachMethod, 5).SetEmbeddedMessage(embedded);

  msgfixture::NameIdMap names;
  const uint16_t appointment =
      names.AddGuid(msgfixture::MakeGuid(0x00062002, 0, 0, 0xC000000000000046ull));
  // GUID indexes 1 and 2 are reserved for the two predefined property sets, so the first added
  // GUID gets 3.
  EXPECT_EQ(appointment, 3);
  // Property ids are handed out from 0x8000 in the order of the calls, for numbers and strings
  // alike; the name's own number 0x8208 does not influence the id.
  EXPECT_EQ(names.AddNumeric(appointment, 0x8208), 0x8000);
  EXPECT_EQ(names.AddString(msgfixture::NameIdMap::kPsPublicStrings, "Key"), 0x8001);

  MessageBuilder message;
  message.SetClass("IPM.Note")
      .AddFileTime(0x00390040, kTicks)
      .AddBoolean(0x8001000B, true)
      .AddDouble(0x80020005, 0.5)
      .AddAttachment(byValue)
      .AddAttachment(asMessage)
      .SetNameIdMap(names);
  const std::string header =
      std::string(8, '\0') + Le32(0) + Le32(2) + Le32(0) + Le32(2) + std::string(8, '\0');
  // Fixed-size values sit in the entry itself and have no length. 0.5 is stored as its IEEE bits:
  // exponent field 0x3FE, fraction zero.
  EXPECT_EQ(message.PropertyStream(), header + Entry(0x001A001E, 6, 9) +
                                          Entry(0x00390040, 6, kTicks) + Entry(0x8001000B, 6, 1) +
                                          Entry(0x80020005, 6, 0x3FE0000000000000ull));

  TempDir dir;
  const std::string file = dir.Write("m.msg", message);
  const std::string a0 = msgfixture::AttachmentStorageName(0);
  const std::string a1 = msgfixture::AttachmentStorageName(1);
  EXPECT_EQ(a0, "__attach_version1.0_#00000000");
  // An attachment's header is 8 zero bytes without counts. The file name's 6 includes its
  // terminator, while the binary's 3 is the bare data length.
  EXPECT_EQ(NestedStream(file, {a0, "__properties_version1.0"}),
            std::string(8, '\0') + Entry(0x37050003, 6, 1) + Entry(0x3707001E, 6, 6) +
                Entry(0x37010102, 6, 3));
  EXPECT_EQ(NestedStream(file, {a0, "__substg1.0_37010102"}), std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(NestedStream(file, {a0, "__substg1.0_3707001E"}), std::string("a.bin\0", 6));
  EXPECT_EQ(NestedStream(file, {a1, "__substg1.0_3701000D"}), "<a storage>");
  // An embedded message has a 24-byte header: the same four numbers as at the top level, but
  // without the last 8 zero bytes. Its one recipient gives 1, 0, 1, 0.
  EXPECT_EQ(NestedStream(file, {a1, "__substg1.0_3701000D", "__properties_version1.0"}),
            std::string(8, '\0') + Le32(1) + Le32(0) + Le32(1) + Le32(0) + Entry(0x001A001E, 6, 9) +
                Entry(0x0037001E, 6, 6));
  EXPECT_EQ(NestedStream(file, {a1, "__substg1.0_3701000D", "__substg1.0_0037001E"}),
            std::string("Inner\0", 6));
  EXPECT_EQ(NestedStream(file, {a1, "__substg1.0_3701000D", "__recip_version1.0_#00000000",
                                "__substg1.0_3001001E"}),
            std::string("Bob\0", 4));
  // The GUID's first three fields are little-endian, so 0x00062002 starts 02 20 06 00, while the
  // last eight bytes keep their written order. The predefined sets take no space here.
  EXPECT_EQ(NestedStream(file, {"__nameid_version1.0", "__substg1.0_00020102"}),
            std::string("\x02\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  // Two 8-byte records. The second word holds the property index in its upper half, the GUID index
  // shifted left by one, and a low bit set for string names. "Key" has index 1 and GUID 2, giving
  // 0x00010005; its first word is the offset 0 into the string stream.
  EXPECT_EQ(NestedStream(file, {"__nameid_version1.0", "__substg1.0_00030102"}),
            Le32(0x8208) + Le32(3u << 1) + Le32(0) + Le32((1u << 16) | (2u << 1) | 1u));
  // The length counts the 6 UTF-16 bytes without a terminator; two zero bytes then pad the 10
  // bytes to a multiple of 4.
  EXPECT_EQ(NestedStream(file, {"__nameid_version1.0", "__substg1.0_00040102"}),
            Le32(6) + std::string("K\0e\0y\0\0\0", 8));
  EXPECT_EQ(NestedStream(file, {"__nameid_version1.0", "__properties_version1.0"}), "<missing>");
}

TEST(FixtureTest, WritesTheSameBytesEveryTime) {
  TempDir dir;
  const auto a = viewertest::ReadFile(dir.Write("a.msg", viewertest::ExampleNote()));
  const auto b = viewertest::ReadFile(dir.Write("b.msg", viewertest::ExampleNote()));
  // Without this, two empty results would pass as equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST(FixtureTest, DescriptionsBuildTheSameMessageAsTheBuilder) {
  // Tags may carry 0x or not, and numbers may be decimal or hexadecimal. After C++ unescaping the
  // subject reads Hi \x41\t\\, which the parser turns into "Hi A", a tab and one backslash. The
  // lines between <<END and END are joined with CRLF, with none after the last, and the blank line
  // is kept.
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
  // Comparing whole files also covers the recipient and the raw stream, which have no entries in
  // the property stream.
  EXPECT_EQ(viewertest::ReadFile(dir.Write("p.msg", parsed)),
            viewertest::ReadFile(dir.Write("b.msg", built)));
}

TEST(FixtureTest, DescriptionsBuildTimesBooleansDoublesAndBinaries) {
  const char *description =
      "class IPM.Task\n"
      "filetime 00390040 0x01D5000012345678\n"
      "bool 8001000B 1\n"
      "double 80020005 0.25\n"
      "binary 10130102 <p>\\x00\n";
  MessageBuilder parsed;
  std::string error;
  ASSERT_TRUE(msgfixture::ParseDescription(description, &parsed, &error)) << error;
  MessageBuilder built;
  built.SetClass("IPM.Task")
      .AddFileTime(0x00390040, 0x01D5000012345678ull)
      .AddBoolean(0x8001000B, true)
      .AddDouble(0x80020005, 0.25)
      .AddBinary(0x10130102, std::string("<p>\0", 4));
  // Checked before the files because a mismatch in the entries is easier to read here than in a
  // whole compound file.
  EXPECT_EQ(parsed.PropertyStream(), built.PropertyStream());
  TempDir dir;
  EXPECT_EQ(viewertest::ReadFile(dir.Write("p.msg", parsed)),
            viewertest::ReadFile(dir.Write("b.msg", built)));

  // A boolean other than 0 or 1, a word in place of a number, and a missing value must each make
  // the parse fail.
  for (const char *bad : {"bool 8001000B 2\n", "double 80020005 half\n", "filetime 00390040\n"}) {
    MessageBuilder builder;
    EXPECT_FALSE(msgfixture::ParseDescription(bad, &builder, &error)) << bad;
  }
}

TEST(FixtureTest, MalformedDescriptionsNameTheLine) {
  // The error text is compared in full. Lines count from 1, and an unterminated <<END text is
  // reported at the line that opens it. 4294967296 is 2^32, one more than 32 bits can hold.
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
    // A fatal failure leaves the whole test, so later examples are not compared once one fails to
    // parse.
    ASSERT_TRUE(msgfixture::ParseDescription(viewertest::ReadFile(base + ".txt"), &builder, &error))
        << error;
    // A byte comparison works only while the writer is deterministic, so a change to its output
    // means the .msg examples must be rebuilt too.
    EXPECT_EQ(viewertest::ReadFile(dir.Write("x.msg", builder)),
              viewertest::ReadFile(base + ".msg"))
        << "run examples/rebuild.sh";
  }
}

}  // namespace
