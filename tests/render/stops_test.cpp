// Stops requested by the host through its answers to the break routine.
#include "render_helpers.h"

namespace render_test {
namespace {

// The texts hold no CR, so each field makes exactly one line break, and the n-th scripted line
// answer belongs to the n-th of To, Cc and Subject.
void PutThreeLines(Message &message) {
  message.Put(kTo, Text("to")).Put(kCc, Text("cc")).Put(kSubject, Text("su"));
}

// The 1 after "to" ends the first pass, and the closing 0 starts another within the same read
// call. Once the scripts are used up the default answers apply, 0 for lines and 1 for the closing
// break, so the second pass runs to the end and the call returns.
TEST(Stops, ANonzeroLineBreakEndsThePassAndAZeroClosingBreakGoesOn) {
  Message message("IPM.Note");
  PutThreeLines(message);
  Driver driver(message.storage);
  Prepare(driver);
  driver.out().ScriptBreaks(VW_BREAK_LINE, {1});
  driver.out().ScriptBreaks(VW_BREAK_PASS, {0});
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Field(VW_LABEL_TO, "to") + Calls{PassBreak()} +
                                              Field(VW_LABEL_CC, "cc") +
                                              Field(VW_LABEL_SUBJECT, "su") + Calls{PassBreak()}));
}

TEST(Stops, ANonzeroClosingBreakReturnsAndTheNextReadGoesOn) {
  Message message("IPM.Note");
  PutThreeLines(message);
  Driver driver(message.storage);
  Prepare(driver);
  // To's break gets 0 and goes on; Cc's gets 7, which stops the pass just as 1 would. The closing
  // break then gets its default 1, so the read returns.
  driver.out().ScriptBreaks(VW_BREAK_LINE, {0, 7});
  EXPECT_TRUE(SameCalls(ReadOnce(driver),
                        Field(VW_LABEL_TO, "to") + Field(VW_LABEL_CC, "cc") + Calls{PassBreak()}));
  // To and Cc are behind, so the next read starts at Subject.
  EXPECT_EQ(driver.GetData().fieldState, 2u);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Field(VW_LABEL_SUBJECT, "su") + Calls{PassBreak()}));
  EXPECT_EQ(driver.GetData().fieldState, 18u);
}

// 0x10000 has low bits 0 and lets To go on, while 0x20001 has low bits 1 and stops after Cc. The
// closing 0x10000 counts as 0 as well, so Subject follows in the same read call.
TEST(Stops, OnlyTheLow16BitsOfAnAnswerCount) {
  Message message("IPM.Note");
  PutThreeLines(message);
  Driver driver(message.storage);
  Prepare(driver);
  driver.out().ScriptBreaks(VW_BREAK_LINE, {0x10000, 0x20001});
  driver.out().ScriptBreaks(VW_BREAK_PASS, {0x10000});
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Field(VW_LABEL_TO, "to") + Field(VW_LABEL_CC, "cc") +
                                              Calls{PassBreak()} + Field(VW_LABEL_SUBJECT, "su") +
                                              Calls{PassBreak()}));
}

TEST(Stops, ANonzeroAnswerInsideAValueTakesEffectAfterIt) {
  Message message("IPM.Post");
  message.Put(kTo, Text("a\r\nb\r\nc")).Put(kCc, Text("d")).Put(kBody, Text("e\r\nf\r\ng"));
  Driver driver(message.storage);
  Prepare(driver);
  // Every line break answers 1: each child is still emitted to its end.
  driver.out().AnswerBreaksWith([](uint32_t, uint32_t) { return 1; });
  // The two CR LF pairs in the value each make one break answered with 1, yet "b" and "c" still
  // come out. The pass ends only after the field's own break.
  EXPECT_TRUE(SameCalls(ReadOnce(driver), FieldHeader(VW_LABEL_TO) + Chars("a") +
                                              Calls{LineBreak()} + Chars("b") + Calls{LineBreak()} +
                                              Chars("c") + Calls{LineBreak(), PassBreak()}));
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Field(VW_LABEL_CC, "d") + Calls{PassBreak()}));
  // The body adds no line break of its own after "g", so its last line break is the one before it.
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Body("e\nf\ng") + Calls{PassBreak()}));
}

// Only the latest answer is kept when the field ends, so a stop requested inside a value lasts
// only if no later break in that field answers 0.
TEST(Stops, ALaterZeroAnswerCancelsAnEarlierOne) {
  Message message("IPM.Post");
  message.Put(kTo, Text("a\r\nb")).Put(kCc, Text("c"));
  Driver driver(message.storage);
  Prepare(driver);
  // The CR inside the value asks to stop; the field's own break cancels it.
  driver.out().ScriptBreaks(VW_BREAK_LINE, {1, 0});
  EXPECT_TRUE(SameCalls(ReadOnce(driver), FieldHeader(VW_LABEL_TO) + Chars("a") +
                                              Calls{LineBreak()} + Chars("b") + Calls{LineBreak()} +
                                              Field(VW_LABEL_CC, "c") + Calls{PassBreak()}));
}

// Importance 0 and sensitivity 3 are shown as fixed words, with no text stream behind them. Their
// line break must obey the host as a stream field's does: the 1 after "Low" ends the pass, and the
// closing 0 lets "Confidential" follow in the same call.
TEST(Stops, ALiteralFieldsBreakStopsThePass) {
  Message message("IPM.Post", PropertyStream().Entry(kTagImportance, 0).Entry(kTagSensitivity, 3));
  Driver driver(message.storage);
  Prepare(driver);
  driver.out().ScriptBreaks(VW_BREAK_LINE, {1});
  driver.out().ScriptBreaks(VW_BREAK_PASS, {0});
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Field(VW_LABEL_IMPORTANCE, "Low") + Calls{PassBreak()} +
                                              Field(VW_LABEL_SENSITIVITY, "Confidential") +
                                              Calls{PassBreak()}));
}

TEST(Stops, AStopBetweenListValuesResumesWithoutAHeader) {
  Message message("IPM.Post", PropertyStream().Entry(kListTag));
  message.Put(SubstgName(kListTag), std::string(8, '\0'))
      .Put(ListValueName(kListTag, 0), Text("a\r\nb"))
      .Put(ListValueName(kListTag, 1), Text("c"));
  Driver driver(message.storage);
  Prepare(driver);
  // The 1 answers the break inside "a\r\nb". A separator, not a line break, follows that value, so
  // no later answer cancels the stop and the pass ends between the two values.
  driver.out().ScriptBreaks(VW_BREAK_LINE, {1});
  EXPECT_TRUE(SameCalls(ReadOnce(driver), FieldHeader(VW_LABEL_CATEGORIES) + Chars("a") +
                                              Calls{LineBreak()} + Chars("b") + Separator() +
                                              Calls{PassBreak()}));
  // The state stays on the list while values remain, and the index names the next one. Together
  // they let the following read emit "c" without repeating the header; the list's line break comes
  // only after its last value.
  EXPECT_EQ(driver.GetData().fieldState, 9u);
  EXPECT_EQ(driver.GetData().valueIndex, 1u);
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Chars("c") + Calls{LineBreak(), PassBreak()}));
}

TEST(Stops, AFinishedDocumentMakesOnlyClosingBreaks) {
  Message message("IPM.Note");
  PutThreeLines(message);
  Driver driver(message.storage);
  Prepare(driver);
  ReadOnce(driver);
  ASSERT_EQ(driver.GetData().fieldState, 18u);
  message.storage.ClearEvents();
  driver.out().ResetBreaks();
  // Each closing 0 starts another pass, which has nothing left to emit and goes straight to its
  // own closing break. The fourth answer is nonzero and ends the call, hence four breaks.
  driver.out().ScriptBreaks(VW_BREAK_PASS, {0, 0, 0, 4});
  EXPECT_TRUE(SameCalls(ReadOnce(driver), Calls(4, PassBreak())));
  EXPECT_TRUE(message.storage.events().empty());
}

// The large values catch a signed comparison: 0xFFFFFFFF taken as -1 would be below 18 and start
// rendering again.
TEST(Stops, AStateAboveTheLastCountsAsFinished) {
  for (uint32_t state : {19u, 20u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(state);
    Message message("IPM.Note");
    PutThreeLines(message);
    Driver driver(message.storage);
    Prepare(driver);
    // Only the state is replaced; the rest of the position stays as Section left it.
    ReadPosition pos = driver.GetData();
    pos.fieldState = state;
    driver.SetData(pos);
    EXPECT_TRUE(SameCalls(ReadOnce(driver), Calls{PassBreak()}));
    // The read leaves the state as it was given rather than setting it to 18.
    EXPECT_EQ(driver.GetData().fieldState, state);
    EXPECT_TRUE(message.storage.events().empty());
  }
}

}  // namespace
}  // namespace render_test
