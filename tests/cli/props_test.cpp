// msgview -f props: every stored property as one JSON line, on a fixture
// whose values cover each decoding (strings in UTF-16 and a code page,
// times, numbers, booleans, binaries short and long, multi-valued ones,
// names by LID and by string), with a recipient and an embedded message
// whose lines come under attach/0/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace.h"

namespace clitest {
namespace {

using msgfixture::MessageBuilder;
using msgfixture::NameIdMap;

class Props : public Workspace {
 protected:
  void SetUp() override {
    // Comes first, because WriteMessage at the end writes into the scratch folder that the base
    // class looks after.
    Workspace::SetUp();
    // Names get ids from 0x8000 up in the order they are added: flag is 8000, keywords 8001 and
    // other 8002. The tags in the expected lines depend on this order.
    NameIdMap map;
    const uint16_t common =
        map.AddGuid(msgfixture::MakeGuid(0x00062008, 0, 0, 0xC000000000000046ull));
    // The LID 0x8530 is 34096 in decimal, which is how the expected lines show it.
    const uint16_t flag = map.AddNumeric(common, 0x8530);
    const uint16_t keywords = map.AddString(NameIdMap::kPsPublicStrings, "Keywords");
    // A set that the output is expected to show by its GUID, where the other two appear as
    // PSETID_Common and PS_PUBLIC_STRINGS.
    const uint16_t unknown =
        map.AddGuid(msgfixture::MakeGuid(0x12345678, 0x9ABC, 0xDEF0, 0x0102030405060708ull));
    const uint16_t other = map.AddNumeric(unknown, 7);

    // The embedded messages' named properties are named in the top
    // message's map, also one level further down.
    MessageBuilder innermost;
    // The id is widened to an unsigned 32-bit value before the shift, as 0x8000 << 16 does not fit
    // a signed int. With the type 0x001F this gives the tag 8000001F.
    innermost.SetClass("IPM.Note")
        .AddUnicodeString(static_cast<uint32_t>(flag) << 16 | 0x001F, "Call back");
    MessageBuilder deeper;
    // Method 5 marks an embedded message. Its object entry, 3701000D, is expected as a line with
    // the value null, and the message's own lines follow under the path with /message.
    deeper.AddInt32(msgfixture::kAttachMethod, 5)
        .AddEntry(0x3701000D, 6, 0xFFFFFFFFu)
        .SetEmbeddedMessage(innermost);
    // This message is given no map of its own, so the names expected for its 8000 and 8001 can
    // only come from the map set on the top message.
    MessageBuilder inner;
    inner.SetClass("IPM.Note").AddString(msgfixture::kSubject, "Inner");
    inner.AddUnicodeString(static_cast<uint32_t>(flag) << 16 | 0x001F, "Reply")
        .AddMultiString(static_cast<uint32_t>(keywords) << 16 | 0x101E, {"Travel"})
        .AddInt32(0x81230003, 1);
    // Type 2 puts Bob on the Cc list, which the json test looks for.
    inner.AddRecipient({"Bob", "bob@example.com", 2});
    inner.AddAttachment(deeper);
    MessageBuilder attachment;
    attachment.AddInt32(msgfixture::kAttachMethod, 5)
        .AddEntry(0x3701000D, 6, 0xFFFFFFFFu)
        .SetEmbeddedMessage(inner);

    MessageBuilder note;
    // The values are picked for their shown form. Code page 1252 turns the byte E9 into U+00E9,
    // 0xFFFFFFFF in a PT_LONG reads as -1, three binary bytes print as hex and 5000 only as a
    // size. The id 0x8123 is in no map entry, so its line has neither set nor name. The literal is
    // split before the e of the subject because a hex escape would take that letter as another
    // digit, and the binary value passes its length to keep its final zero byte.
    note.SetClass("IPM.Note")
        .AddInt32(0x3FFD0003, 1252)
        .AddUnicodeString(0x0037001F,
                          "Gr\xC3\xBC\xC3\x9F"
                          "e \"x\"")
        .AddString(0x0E1D001E, "\xE9t\xE9")
        .AddFileTime(0x00390040, 132223104000000000ull)  // 2020-01-01T00:00:00Z
        .AddInt32(0x00170003, 2)
        .AddInt32(0x10800003, 0xFFFFFFFFu)
        .AddBoolean(0x0E1F000B, true)
        .AddDouble(0x0FFF0005, 0.25)
        .AddBinary(0x00710102, std::string("\x01\xAB\x00", 3))
        .AddBinary(0x10090102, std::string(5000, 'x'))
        .AddMultiString(0x3A4E101E, {"a", "b c"})
        .AddUnicodeString(static_cast<uint32_t>(flag) << 16 | 0x001F, "Follow up")
        .AddMultiString(static_cast<uint32_t>(keywords) << 16 | 0x101E, {"Finance"})
        .AddInt32(static_cast<uint32_t>(other) << 16 | 0x0003, 9)
        .AddInt32(0x81230003, 1)
        .SetNameIdMap(map)
        .AddRecipient({"Ann", "ann@example.com", 1})
        .AddAttachment(attachment);
    WriteMessage("props.msg", note);
  }
};

TEST_F(Props, EveryPropertyAsOneLine) {
  const RunResult run = Msgview({"-f", "props", "props.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The last argument of MakeGuid, 0x0102030405060708, shows up as the two final groups, 0102 and
  // 030405060708.
  const std::string set = "\"set\": \"{12345678-9ABC-DEF0-0102-030405060708}\"";
  // Properties come in the order SetUp added them, then the recipients, then the attachments. An
  // embedded message's own properties stand under attach/0/message, while its recipients and
  // attachments stand directly under attach/0.
  const std::vector<std::string> lines = {
      R"({"path": "message", "tag": "001A001E", "type": "PT_STRING8", "value": "IPM.Note"})",
      R"({"path": "message", "tag": "3FFD0003", "type": "PT_LONG", "value": 1252})",
      R"({"path": "message", "tag": "0037001F", "type": "PT_UNICODE", "value": "Gr\u00fc\u00dfe \"x\""})",
      R"({"path": "message", "tag": "0E1D001E", "type": "PT_STRING8", "value": "\u00e9t\u00e9"})",
      R"({"path": "message", "tag": "00390040", "type": "PT_SYSTIME", "value": "2020-01-01T00:00:00Z"})",
      R"({"path": "message", "tag": "00170003", "type": "PT_LONG", "value": 2})",
      R"({"path": "message", "tag": "10800003", "type": "PT_LONG", "value": -1})",
      R"({"path": "message", "tag": "0E1F000B", "type": "PT_BOOLEAN", "value": true})",
      R"({"path": "message", "tag": "0FFF0005", "type": "PT_DOUBLE", "value": 0.25})",
      R"({"path": "message", "tag": "00710102", "type": "PT_BINARY", "value": "01ab00"})",
      R"({"path": "message", "tag": "10090102", "type": "PT_BINARY", "value": {"size": 5000}})",
      R"({"path": "message", "tag": "3A4E101E", "type": "PT_MV_STRING8", "value": ["a", "b c"]})",
      R"({"path": "message", "tag": "8000001F", "type": "PT_UNICODE", "set": "PSETID_Common", "lid": 34096, "value": "Follow up"})",
      R"({"path": "message", "tag": "8001101E", "type": "PT_MV_STRING8", "set": "PS_PUBLIC_STRINGS", "name": "Keywords", "value": ["Finance"]})",
      R"({"path": "message", "tag": "80020003", "type": "PT_LONG", )" + set +
          R"(, "lid": 7, "value": 9})",
      R"({"path": "message", "tag": "81230003", "type": "PT_LONG", "value": 1})",
      R"({"path": "recip/0", "tag": "0C150003", "type": "PT_LONG", "value": 1})",
      R"({"path": "recip/0", "tag": "3001001E", "type": "PT_STRING8", "value": "Ann"})",
      R"({"path": "recip/0", "tag": "3003001E", "type": "PT_STRING8", "value": "ann@example.com"})",
      R"({"path": "attach/0", "tag": "37050003", "type": "PT_LONG", "value": 5})",
      R"({"path": "attach/0", "tag": "3701000D", "type": "PT_OBJECT", "value": null})",
      R"({"path": "attach/0/message", "tag": "001A001E", "type": "PT_STRING8", "value": "IPM.Note"})",
      R"({"path": "attach/0/message", "tag": "0037001E", "type": "PT_STRING8", "value": "Inner"})",
      R"({"path": "attach/0/message", "tag": "8000001F", "type": "PT_UNICODE", "set": "PSETID_Common", "lid": 34096, "value": "Reply"})",
      R"({"path": "attach/0/message", "tag": "8001101E", "type": "PT_MV_STRING8", "set": "PS_PUBLIC_STRINGS", "name": "Keywords", "value": ["Travel"]})",
      R"({"path": "attach/0/message", "tag": "81230003", "type": "PT_LONG", "value": 1})",
      R"({"path": "attach/0/recip/0", "tag": "0C150003", "type": "PT_LONG", "value": 2})",
      R"({"path": "attach/0/recip/0", "tag": "3001001E", "type": "PT_STRING8", "value": "Bob"})",
      R"({"path": "attach/0/recip/0", "tag": "3003001E", "type": "PT_STRING8", "value": "bob@example.com"})",
      R"({"path": "attach/0/attach/0", "tag": "37050003", "type": "PT_LONG", "value": 5})",
      R"({"path": "attach/0/attach/0", "tag": "3701000D", "type": "PT_OBJECT", "value": null})",
      R"({"path": "attach/0/attach/0/message", "tag": "001A001E", "type": "PT_STRING8", "value": "IPM.Note"})",
      R"({"path": "attach/0/attach/0/message", "tag": "8000001F", "type": "PT_UNICODE", "set": "PSETID_Common", "lid": 34096, "value": "Call back"})",
  };
  std::string want;
  for (const std::string &line : lines) want += line + "\n";
  // Comparing the whole output makes an extra, missing or moved line fail, as well as a wrong
  // value.
  EXPECT_EQ(run.out, want);
}

// The extended rendering names them the same way: an embedded message's
// Follow up and Categories in json.
TEST_F(Props, EmbeddedMessagesNameTheirPropertiesByTheTopMap) {
  const RunResult run = Msgview({"-f", "json", "props.msg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // One unbroken piece of text is searched for, so it also pins the order of the keys and that
  // nothing stands between them, such as a To list.
  EXPECT_NE(
      run.out.find(R"("subject": "Inner", "cc": [{"name": "Bob", "address": "bob@example.com"}], )"
                   R"("categories": ["Travel"], "follow_up": "Reply", )"),
      std::string::npos)
      << run.out;
  // The message two levels down has only the flag property beside its class, so follow_up comes
  // right after kind.
  EXPECT_NE(run.out.find(R"("message": {"schema": 5, "kind": "note", "follow_up": "Call back", )"),
            std::string::npos)
      << run.out;
}

TEST_F(Props, ClassicIsRefused) {
  const RunResult run = Msgview({"--classic", "-f", "props", "props.msg"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  // Only the first line of the error output is compared, and further lines may follow. Without a
  // line break, find gives npos and substr takes the whole text.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "msgview: --classic does not go with -f props");
}

TEST_F(Props, AFileThatIsNoMessageHasItsErrorLine) {
  WriteBytes("bad.msg", "not a compound file");
  const RunResult run = Msgview({"-f", "props", "bad.msg"});
  EXPECT_NE(run.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the line and leaves the wording of the error open.
  EXPECT_EQ(run.out.rfind("{\"file\": \"bad.msg\", \"error\": ", 0), 0u) << run.out;
}

}  // namespace
}  // namespace clitest
