#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "store/learned_phrases.h"

namespace qz {
namespace {

void ExpectAsTheText(double score) {
  const float text = ScoreOfLearnedText(LearnedScoreText(score));
  const float fast = LearnedScore(score);
  EXPECT_EQ(std::memcmp(&text, &fast, sizeof(float)), 0)
      << score << " written " << LearnedScoreText(score);
}

TEST(LearnedScoreTest, IsTheScoreOfItsTextBitForBit) {
  // Halves at the sixth digit, whichever way the binary value leans; powers
  // of ten and their neighbours; the smallest and zero of either sign.
  for (double score :
       {0.0,      -0.0,     1e-12,   9.9e-13, -1e-12, 0.1234565, 0.1234575, -2.5000005,
        1234.565, 4096.0,   -4096.0, 1.0,     10.0,   0.1,       0.01,      0.009999999,
        99999.95, 123456.5, 1e20,    0.84,    -1.25,  3.0}) {
    ExpectAsTheText(score);
    ExpectAsTheText(std::nextafter(score, 1.0));
    ExpectAsTheText(std::nextafter(score, -1.0));
  }
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> exponent(-13.0, 4.0);
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::pow(10.0, exponent(rng));
    ExpectAsTheText(i % 2 == 0 ? magnitude : -magnitude);
    // Weights the learner makes: whole multiples of 2^-40.
    ExpectAsTheText(std::ldexp(std::nearbyint(std::ldexp(magnitude, 40)), -40));
  }
}

}  // namespace
}  // namespace qz
