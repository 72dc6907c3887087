// Attachments written as they are read: base64 from chunks, the boundary
// from digests, and the whole message the same bytes as when it is held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime/message_writer.h"
#include "mime/mime.h"

namespace msgview::mime {
namespace {

// Bytes that look random, so that no two lines of their base64 are alike.
std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char &c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string Chunked(std::string_view bytes, std::size_t chunk) {
  std::string out;
  std::size_t blocks = 0;
  const ChunkSink sink = [&](std::string_view block) {
    EXPECT_LE(block.size(), Base64Writer::kBlock);
    EXPECT_FALSE(block.empty());
    out += block;
    ++blocks;
  };
  Base64Writer writer(sink);
  while (!bytes.empty()) {
    writer.Write(bytes.substr(0, chunk));
    bytes.remove_prefix(std::min(chunk, bytes.size()));
  }
  writer.Finish();
  return out;
}

// Every remainder of a group and of a line, in chunks that split groups and
// lines anywhere, and blocks larger than one output block.
TEST(Base64Writer, SameLinesAsWholeBufferInAnyChunks) {
  const std::vector<std::size_t> sizes = {0,   1,   2,   3,    4,    56,     57,     58,
                                          113, 114, 115, 1024, 4096, 100000, 300001, 1 << 20};
  const std::vector<std::size_t> chunks = {1, 2, 3, 5, 56, 57, 58, 64 * 1024, 1 << 21};
  for (const std::size_t size : sizes) {
    const std::string bytes = Noise(size, static_cast<std::uint32_t>(size));
    const std::string whole = Base64Lines(bytes);
    for (const std::size_t chunk : chunks) {
      if (size > 4096 && chunk < 56) continue;  // slow, and nothing new
      ASSERT_EQ(Chunked(bytes, chunk), whole) << size << " bytes in chunks of " << chunk;
    }
  }
}

// The digest keeps what Boundary hashes: the same boundaries follow from
// digests made in chunks as from the parts held whole.
TEST(Boundary, FromDigestsAsFromParts) {
  for (const std::size_t size : {0u, 5u, 1024u, 1025u, 2047u, 2048u, 2049u, 70000u}) {
    const std::string part = Noise(size, 7);
    DigestSink digest;
    for (std::size_t at = 0; at < part.size(); at += 1000)
      digest.Write(std::string_view(part).substr(at, 1000));
    std::uint64_t held = 3;
    std::uint64_t streamed = 3;
    const std::string small = "Content-Type: text/plain\n\n";
    EXPECT_EQ(BoundaryOf({DigestOf(small), digest.Digest()}, &streamed),
              Boundary({small, part}, &held))
        << size;
    EXPECT_EQ(streamed, held);
  }
  // A part held whole is searched: a boundary found in it is passed over
  // for the next one; one that is not held (base64 lines) is not.
  PartDigest digest = DigestOf("x");
  std::uint64_t counter = 0;
  const std::string first = BoundaryOf({digest}, &counter);
  const std::string holder = "x" + first;
  digest.whole = holder;
  counter = 0;
  EXPECT_NE(BoundaryOf({digest}, &counter), first);
  EXPECT_EQ(counter, 2u);
  digest.whole.reset();
  counter = 0;
  EXPECT_EQ(BoundaryOf({digest}, &counter), first);
}

MessageParts Mixed(const std::string &bytes) {
  MessageParts message;
  message.subject = "Big";
  message.body = "See the files.\n";
  message.html = std::make_pair(std::string("<img src=\"cid:a@x\">"), std::string("utf-8"));
  MessageAttachment picture;
  picture.fileName = "a.png";
  picture.contentId = "a@x";
  picture.isInline = true;
  picture.data = bytes.substr(0, 5000);
  message.attachments.push_back(picture);
  MessageAttachment file;
  file.fileName = "big.bin";
  file.data = bytes;
  message.attachments.push_back(file);
  return message;
}

// With sources for the attachments the message is the same, byte for byte,
// and each source is read twice: for the boundary, then for the lines.
TEST(WriteMessage, AttachmentsFromSourcesAsHeld) {
  const std::string bytes = Noise(200000, 11);
  const std::string held = WriteMessage(Mixed(bytes), {});
  MessageParts streamed = Mixed(bytes);
  std::vector<int> reads(2, 0);
  for (std::size_t i = 0; i < 2; ++i) {
    MessageAttachment &attachment = streamed.attachments[i];
    attachment.source = [data = attachment.data, &count = reads[i]](const ChunkSink &sink) {
      ++count;
      for (std::size_t at = 0; at < data.size(); at += 4096)
        sink(std::string_view(data).substr(at, 4096));
      return true;
    };
    attachment.data.clear();
  }
  std::string out;
  std::vector<std::size_t> writes;
  EXPECT_TRUE(WriteMessage(streamed, {}, [&](std::string_view block) {
    out += block;
    writes.push_back(block.size());
  }));
  EXPECT_EQ(out, held);
  EXPECT_EQ(reads, (std::vector<int>{2, 2}));
  for (const std::size_t size : writes) EXPECT_LE(size, Base64Writer::kBlock);

  // A source that fails: the message is cut short, and says so.
  streamed.attachments[1].source = [](const ChunkSink &sink) {
    sink("partial");
    return false;
  };
  out.clear();
  EXPECT_FALSE(WriteMessage(streamed, {}, [&](std::string_view block) { out += block; }));
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace msgview::mime
