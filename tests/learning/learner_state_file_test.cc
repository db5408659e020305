/*
 * Checks the text form of the learner's state in both directions. One sample state with awkward
 * values is serialized, parsed and compared field by field, then serialized again to compare the
 * texts. The second test starts from the same good text, damages one place per case, and expects
 * the parser to throw a Failure with the file format number and a description naming the fault.
 */
#include "learning/learner_state_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "platform/failure.h"

namespace qz::learning {
namespace {

LearnerState SampleState() {
  LearnerState state;
  // A feature's position here, 0 to 4, is the number the corrections below refer to. The phrases
  // hold a backslash, a line break, bytes outside ASCII and outer blanks, which the text form must
  // carry unchanged. The count 4000000000 fits uint32_t but not a signed 32-bit integer, whose
  // largest value is 2147483647.
  const Feature features[] = {
      {"meds online", 1.0 / 3.0, 2, 0},
      {"back\\slash", -1e-7, 0, 1},
      {"two\r\nlines", 123.456789012345678, 1, 1},
      {"\xd0\xba\xd1\x83\xd0\xbf", -2.5, 0, 3},
      {"  blanks  ", 5e-320, 4000000000u, 0},  // a subnormal weight, a large count
  };
  for (const Feature& f : features) {
    state.index.emplace(f.phrase, static_cast<uint32_t>(state.features.size()));
    state.features.push_back(f);
  }
  state.corrections["id-0123"] = {Label::kJunk, {{0, 1.0 / 3.0}, {2, -0.1}}};
  state.corrections["text-4567"] = {Label::kNormal, {{1, -1e-7}}};
  state.corrections["id-89ab"] = {Label::kJunk, {}};  // learned, nothing changed
  state.updates = 9007199254740992ULL;                // 2^53
  return state;
}

// Written and read back, the state is the same bit for bit, and writes the
// same text again.
TEST(LearnerStateFileTest, ReadsBackWhatItWrote) {
  const LearnerState state = SampleState();
  const std::string text = SerializeLearnerState(state);
  const LearnerState back = ParseLearnerState(text);
  ASSERT_EQ(back.features.size(), state.features.size());
  for (size_t i = 0; i < state.features.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.features[i].phrase, state.features[i].phrase);
    // Comparing bit patterns allows no rounding and would also tell 0.0 from -0.0, which == does
    // not.
    EXPECT_EQ(std::bit_cast<uint64_t>(back.features[i].weight),
              std::bit_cast<uint64_t>(state.features[i].weight));
    EXPECT_EQ(back.features[i].junk_messages, state.features[i].junk_messages);
    EXPECT_EQ(back.features[i].normal_messages, state.features[i].normal_messages);
    EXPECT_EQ(back.index.at(state.features[i].phrase), i);
  }
  // With equal sizes, finding every key of the original below also proves that nothing was added.
  ASSERT_EQ(back.corrections.size(), state.corrections.size());
  for (const auto& [key, c] : state.corrections) {
    SCOPED_TRACE(key);
    const Correction& b = back.corrections.at(key);
    EXPECT_EQ(b.label, c.label);
    // Stops the test on a mismatch, since the loop below indexes both lists.
    ASSERT_EQ(b.deltas.size(), c.deltas.size());
    for (size_t i = 0; i < c.deltas.size(); ++i) {
      EXPECT_EQ(b.deltas[i].first, c.deltas[i].first);
      EXPECT_EQ(std::bit_cast<uint64_t>(b.deltas[i].second),
                std::bit_cast<uint64_t>(c.deltas[i].second));
    }
  }
  EXPECT_EQ(back.updates, state.updates);
  EXPECT_EQ(SerializeLearnerState(back), text);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("end\r\n"));

  // LF line ends (a file a person saved) read the same.
  std::string lf = text;
  // Erases the CR of each pair and leaves the LF. The line break inside the sample phrase must be
  // escaped in the text, or this would change the phrase.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  EXPECT_EQ(SerializeLearnerState(ParseLearnerState(lf)), text);

  // Empty text is an empty state, not one cut short, although it has no end line.
  EXPECT_TRUE(ParseLearnerState("").features.empty());
  EXPECT_TRUE(ParseLearnerState(SerializeLearnerState({})).corrections.empty());
}

TEST(LearnerStateFileTest, ADamagedStateSaysWhichLine) {
  const std::string good = SerializeLearnerState(SampleState());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    // A pattern that is not found is reported here; replace then throws std::out_of_range, so no
    // case can pass on undamaged text.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {replaced("version 1", "version 2"), "line 2 gives version 2"},
      {good.substr(0, good.size() - 5), "ends before"},  // cut short: no end line
      {good.substr(0, good.find("\r\ncorrection") + 2), "ends before"},
      {replaced("version 1\r\n", ""), "line 2 comes before the version"},
      {replaced(" 0:", " 5:"), "changes a feature that does not exist"},
      {replaced(" 0:", " x:"), "where a count belongs"},
      {replaced("feature 0.", "feature 0.1.2 x"), "line 4 has \"0.1.2\" where a number belongs"},
      {replaced("feature 0.", "feature 1e5 "), "where a number belongs"},
      {replaced("back\\\\slash", "meds online"), "line 5 gives a phrase again"},
      {replaced("back\\\\slash", "back\\slash"), "unknown \"\\\" sequence"},
      {replaced("text-4567 normal", "id-0123 normal"), "gives a message key again"},
      {replaced("text-4567 normal", "text-4567 spam"), "neither junk nor normal"},
      {replaced("updates ", "weights "), "is no line of this file"},
      {good + "feature 1 0 0 late\r\n", "comes after the \"end\" line"},
      {replaced("feature 0.", "feature 1" + std::string(400, '0') + " 0.x"), "out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      ParseLearnerState(c.text);
      // Records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "read without complaint";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kInvalidFileFormat);
      EXPECT_NE(f.description().find(c.says), std::string::npos) << f.description();
    }
  }
}

}  // namespace
}  // namespace qz::learning
