#include "learning/learner_state_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/failure.h"

namespace qz::learning {
namespace {

LearnerState Sample() {
  LearnerState state;
  state.updates = 18446744073709551615ULL;  // the largest count survives too
  auto add = [&](std::string phrase, double weight, uint32_t junk, uint32_t normal) {
    state.index.emplace(phrase, static_cast<uint32_t>(state.features.size()));
    state.features.push_back({std::move(phrase), weight, junk, normal});
  };
  add("meds online", 0.8125, 3, 0);
  add("meeting", -0.1, 0, 4294967295u);
  add(" two  blanks ", 1e-300, 1, 1);           // blanks kept where they stand
  add("100% pure\r\n\t\x7f%41", -1e300, 2, 0);  // bytes that are escaped, and "%41" itself
  add("gr\xC3\xBC\xC3\x9F dich", -0.0, 0, 0);   // UTF-8 as it is
  add("x", std::numeric_limits<double>::denorm_min(), 0, 0);
  state.corrections["id-1"] = {Label::kJunk, {{0, 0.8125}, {2, 1e-300}}};
  state.corrections["text 2%\n"] = {Label::kNormal, {{1, -0.1}}};
  state.corrections["id-3"] = {Label::kNormal, {}};  // learned, but nothing changed
  return state;
}

void ExpectSame(const LearnerState& a, const LearnerState& b) {
  EXPECT_EQ(a.updates, b.updates);
  ASSERT_EQ(a.features.size(), b.features.size());
  for (size_t i = 0; i < a.features.size(); ++i) {
    EXPECT_EQ(a.features[i].phrase, b.features[i].phrase);
    // Bit for bit, the sign of zero included.
    EXPECT_EQ(std::memcmp(&a.features[i].weight, &b.features[i].weight, sizeof(double)), 0)
        << a.features[i].phrase;
    EXPECT_EQ(a.features[i].junk_messages, b.features[i].junk_messages);
    EXPECT_EQ(a.features[i].normal_messages, b.features[i].normal_messages);
  }
  EXPECT_EQ(a.index, b.index);
  ASSERT_EQ(a.corrections.size(), b.corrections.size());
  for (const auto& [key, c] : a.corrections) {
    auto it = b.corrections.find(key);
    ASSERT_NE(it, b.corrections.end()) << key;
    EXPECT_EQ(c.label, it->second.label);
    EXPECT_EQ(c.deltas, it->second.deltas);
  }
}

TEST(LearnerStateFileTest, EveryValueReadsBackExactly) {
  const LearnerState state = Sample();
  const std::string bytes = SerializeLearnerState(state);
  ExpectSame(state, ParseLearnerState(bytes));
  // One item per line: the escaped bytes leave no line end of their own.
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_NE(bytes.find("100%25 pure%0D%0A%09%7F%2541"), std::string::npos);
  EXPECT_TRUE(bytes.starts_with("Quenzil learner state 1\n"));

  // CR LF line ends, as an editor may leave them, read the same.
  std::string crlf;
  for (char c : bytes) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  ExpectSame(state, ParseLearnerState(crlf));

  const LearnerState empty;
  ExpectSame(empty, ParseLearnerState(SerializeLearnerState(empty)));
}

TEST(LearnerStateFileTest, AWeightThatIsNoNumberIsNotWritten) {
  LearnerState state;
  state.features.push_back({"abc", std::nan(""), 0, 0});
  EXPECT_THROW(SerializeLearnerState(state), Failure);
}

TEST(LearnerStateFileTest, DamageIsReportedWithTheLineAndWhatIsWrong) {
  const std::string good =
      "Quenzil learner state 1\nupdates 2\nfeatures 2\n0.5 1 0 abc\n-0.5 0 1 def\n"
      "corrections 1\nj 2 id-1\n0 0.5 1 -0.5\nend\n";
  ASSERT_NO_THROW(ParseLearnerState(good));
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string bytes = good;
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  struct Case {
    std::string bytes;
    std::string says;
  };
  const Case cases[] = {
      {"", "line 1: the file ends here"},
      {"Orvane\n", "line 1: this is not a learning state"},
      {replaced("state 1", "state 2"), "line 1: its version is not 1"},
      {replaced("state 1", "state x"), "line 1: its version is not 1"},
      {replaced("updates 2", "updates -2"), "line 2: the updates count is not a whole number"},
      {replaced("features 2", "features 3"), "line 6: a feature's weight is not a number"},
      {replaced("features 2", "features 4000000000"), "line 6: a feature's weight"},
      {replaced("features 2", "features 99999999999"), "line 3: too many features"},
      {replaced("0.5 1 0", "nan 1 0"), "line 4: a feature's weight is not a number"},
      {replaced("0.5 1 0", "1e5 1 0"), "line 4: a feature's weight is not a number"},
      {replaced("0.5 1 0", "0.5 -1 0"), "line 4: a feature's message counts"},
      {replaced("0.5 1 0", "0.5 4294967296 0"), "line 4: a feature's message counts"},
      {replaced("0.5 1 0 abc", "0.5 1"), "line 4: a feature's message counts"},
      {replaced("0.5 1 0 abc", "0.5 1 0 "), "line 4: a feature's phrase is empty"},
      {replaced("def", "abc"), "line 5: a phrase has a feature already"},
      {replaced("abc", "a%4"), "line 4: a feature's phrase holds a '%' without two hex digits"},
      {replaced("abc", "a\tc"), "line 4: a feature's phrase holds a control character"},
      {replaced("j 2", "x 2"), "line 7: a correction's label is neither j nor n"},
      {replaced("j 2", "j 3"), "line 8: fewer changes than the correction says"},
      {replaced("j 2", "j 1"), "line 8: more changes than the correction says"},
      {replaced("0 0.5 1", "2 0.5 1"), "line 8: a change of a feature that does not exist"},
      {replaced("0 0.5 1", "0 inf 1"), "line 8: a change is not a number"},
      {replaced("corrections 1", "corrections 2"), "line 9: a correction's label"},
      {replaced("corrections 1\nj 2 id-1\n0 0.5 1 -0.5\n",
                "corrections 2\nj 2 id-1\n0 0.5 1 -0.5\nn 0 id-1\n\n"),
       "line 10: a message key is given twice"},
      {replaced("end\n", ""), "line 9: the file ends here, before its \"end\" line"},
      {replaced("end\n", "end\nmore\n"), "line 9: there is more after the \"end\" line"},
  };
  for (const Case& c : cases) {
    try {
      ParseLearnerState(c.bytes);
      ADD_FAILURE() << "read without complaint: " << c.bytes;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kBadFileFormat) << c.bytes;
      EXPECT_NE(f.description().find(c.says), std::string::npos)
          << f.description() << "\n  expected: " << c.says;
    }
  }
}

TEST(LearnerStateFileTest, AFileCutShortAnywhereIsDamaged) {
  const std::string bytes = SerializeLearnerState(Sample());
  // Every cut before the last line's end loses something the counts or the
  // "end" line miss; the final LF alone is not needed.
  for (size_t cut = 0; cut + 1 < bytes.size(); ++cut) {
    try {
      ParseLearnerState(std::string_view(bytes).substr(0, cut));
      ADD_FAILURE() << "a file cut at byte " << cut << " was read";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kBadFileFormat);
    }
  }
  ExpectSame(Sample(), ParseLearnerState(std::string_view(bytes).substr(0, bytes.size() - 1)));
}

}  // namespace
}  // namespace qz::learning
