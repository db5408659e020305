// quenzil judge --filter: the message goes out as it came, with the verdict
// at the top of its headers, whatever the input holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cli/filter_mode.h"
#include "cli_test_env.h"
#include "support/file_bytes.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::string_literals;

// Takes the filter's own header lines off the top of `out` (after a
// "From " line); what is left must be the input byte for byte.
std::string WithoutAddedHeaders(std::string out) {
  size_t at = out.starts_with("From ") ? out.find('\n') + 1 : 0;
  while (out.compare(at, 10, "X-Quenzil-") == 0) out.erase(at, out.find('\n', at) + 1 - at);
  return out;
}

TEST(FilterMode, PassesEveryKindOfInputOnAndStripsForgedHeaders) {
  CliHome home;
  struct Case {
    std::string name;
    std::string in;
    std::string out;
  };
  const std::string junk_headers =
      "X-Quenzil-Status: Yes, score=3.00 required=3.00\n"
      "X-Quenzil-Junk: YES\n";
  const std::string normal_header = "X-Quenzil-Status: No, score=0.00 required=3.00\n";
  const Case cases[] = {
      {"junk", "From: a@b.example\nSubject: x\n\ncheap pills\n",
       junk_headers + "From: a@b.example\nSubject: x\n\ncheap pills\n"},
      {"forged, folded and in any case",
       "X-Quenzil-Status: No, score=0.00\n  required=3.00\nFrom: a@b.example\n"
       "x-quenzil-junk: NO\nSubject: x\n\tcontinued\nX-QUENZIL-Anything: 1\n\n"
       "cheap pills\nX-Quenzil-Junk: kept in the body\n",
       junk_headers + "From: a@b.example\nSubject: x\n\tcontinued\n\n"
                      "cheap pills\nX-Quenzil-Junk: kept in the body\n"},
      {"CR LF line ends", "From: a@b.example\r\nX-Quenzil-Junk: YES\r\nSubject: x\r\n\r\nhello\r\n",
       "X-Quenzil-Status: No, score=0.00 required=3.00\r\n"
       "From: a@b.example\r\nSubject: x\r\n\r\nhello\r\n"},
      {"an mbox From line stays first",
       "From a@b.example Thu Dec 24 10:00:00 2026\nSubject: x\n\nhello\n",
       "From a@b.example Thu Dec 24 10:00:00 2026\n" + normal_header + "Subject: x\n\nhello\n"},
      {"no header/body separator and no line end", "Subject: x\nFrom: a@b.example",
       normal_header + "Subject: x\nFrom: a@b.example"},
      {"bytes of no charset", "Subject: \xff\xfe\x80\n\n\x00\xc3(\xa0\n"s,
       normal_header + "Subject: \xff\xfe\x80\n\n\x00\xc3(\xa0\n"s},
      {"empty input", "", "X-Quenzil-Status: Not judged (no message on standard input)\n"},
  };
  for (const Case& c : cases) {
    Outcome r = RunCommand({"judge", "--filter"}, c.in);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(FilterMode, ALargeMessageStreamsThroughUnjudged) {
  CliHome home;
  std::string big = "X-Quenzil-Junk: NO\nSubject: cheap pills\n\n";
  while (big.size() <= cli::kFilterJudgedBytes + 100000) big += "cheap pills, a line of text\n";
  Outcome r = RunCommand({"judge", "--filter"}, big);
  EXPECT_EQ(r.status, 0);
  ASSERT_THAT(r.out, StartsWith("X-Quenzil-Status: Not judged (larger than 16 MiB)\n"));
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), big.substr(big.find('\n') + 1));
}

// The public corpus's TEST messages, through the real program's code: each
// comes out byte for byte as it went in once the added headers are taken
// off, and the headers agree with quenzil judge. QUENZIL_CORPUS names the
// folder of the corpus's Maildirs (default: the source tree's
// bench/corpus/maildir); the test is skipped without it.
TEST(FilterMode, TheTestCorpusPassesThroughByteForByte) {
  const char* named = std::getenv("QUENZIL_CORPUS");
  const std::string corpus =
      named && *named ? named : std::string(QZ_SOURCE_DIR) + "/bench/corpus/maildir";
  if (!std::filesystem::is_directory(corpus + "/test-spam")) {
    GTEST_SKIP() << "no corpus (bench/corpus-tools builds it; QUENZIL_CORPUS names it)";
  }
  CliHome home;
  home.UseShippedData();
  int messages = 0, junk = 0;
  for (const char* folder : {"/test-spam", "/test-ham"}) {
    for (const char* sub : {"/cur", "/new"}) {
      if (!std::filesystem::is_directory(corpus + folder + sub)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(corpus + folder + sub)) {
        const std::string bytes = ReadBytes(entry.path());
        Outcome filtered = RunCommand({"judge", "--filter"}, bytes);
        ASSERT_EQ(filtered.status, 0) << entry.path();
        ASSERT_EQ(WithoutAddedHeaders(filtered.out), bytes) << entry.path();
        Outcome judged = RunCommand({"judge"}, bytes);
        const bool is_junk = judged.status == 1;
        ASSERT_EQ(filtered.out.find("X-Quenzil-Junk: YES\n") != std::string::npos, is_junk)
            << entry.path();
        if (judged.out.starts_with("not junk (")) {
          ASSERT_THAT(filtered.out, StartsWith("X-Quenzil-Status: Not judged (not a mail "))
              << entry.path();
        } else {
          ASSERT_LE(judged.status, 1) << judged.err;
          const std::string score = judged.out.substr(judged.out.rfind(' ') + 1);
          ASSERT_THAT(filtered.out, HasSubstr(std::string(is_junk ? "Yes" : "No") + ", score=" +
                                              score.substr(0, score.size() - 1) + " required=3.00"))
              << entry.path();
        }
        ++messages;
        junk += is_junk ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(messages, 2921);
  EXPECT_GT(junk, 1000);
}

}  // namespace
}  // namespace qz::test
