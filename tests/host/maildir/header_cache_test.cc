// The folder's cache of list lines: kept between runs, pruned to what the
// folder holds, and never trusted beyond what reads soundly.
#include "host/maildir/header_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <ctime>

#include "maildir_test_util.h"

namespace qz::host::maildir {
namespace {

class HeaderCacheTest : public ::testing::Test {
 protected:
  std::string Message(const std::string& name, const std::string& header) {
    const std::string path = dir_ + "/" + name;
    WriteWhole(path, header + "\r\nbody that is not read\r\n");
    return path;
  }
  test::TempFolder temp_;
  std::string dir_ = temp_.folder();
};

TEST_F(HeaderCacheTest, LinesAreReadOnceAndKeptForTheNextRun) {
  const std::string a = Message("a",
                                "From: Ann <ann@example.org>\r\nSubject: Tab\there\r\n"
                                "Date: Tue, 20 Aug 2002 10:12:13 +0100\r\n");
  const std::string b = Message("b",
                                "From: bob@example.org\r\nSubject: second\r\n"
                                "Content-Type: Multipart/Report; report-type=x\r\n");
  {
    HeaderCache cache(dir_);
    HeaderSummary s;
    ASSERT_TRUE(cache.Get("a", a, s));
    EXPECT_EQ(s.sender, "Ann");
    EXPECT_EQ(s.subject, "Tab\there");
    EXPECT_EQ(s.date, 1029834733);
    ASSERT_TRUE(cache.Get("b", b, s));
    EXPECT_EQ(s.sender, "bob@example.org");
    EXPECT_EQ(s.date, 0);
    EXPECT_FALSE(s.mail);                          // a report
    EXPECT_FALSE(cache.Get("c", dir_ + "/c", s));  // no such file
    cache.Save(false);
  }
  ASSERT_TRUE(Exists(HeaderCache::FileOf(dir_)));
  // Senders and subjects are for the mailbox's owner alone.
  struct stat st;
  ASSERT_EQ(stat(HeaderCache::FileOf(dir_).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The next run finds the lines without the files.
  WriteWhole(a, "Subject: rewritten\r\n\r\n");
  {
    HeaderCache peek(dir_);  // not saved: nothing pruned
    HeaderSummary s;
    ASSERT_TRUE(peek.Get("b", b, s));
    EXPECT_FALSE(s.mail);
  }
  {
    HeaderCache cache(dir_);
    HeaderSummary s;
    ASSERT_TRUE(cache.Get("a", a, s));
    EXPECT_EQ(s.subject, "Tab\there");
    EXPECT_EQ(s.date, 1029834733);
    EXPECT_TRUE(s.mail);
    cache.Save(true);  // "b" was not asked for: it left the folder
  }
  HeaderCache cache(dir_);
  HeaderSummary s;
  unlink(b.c_str());
  EXPECT_FALSE(cache.Get("b", b, s));
}

TEST_F(HeaderCacheTest, ADamagedFileIsReadAsFarAsItIsSound) {
  const std::string a = Message("a", "Subject: from the file\r\n");
  struct Case {
    std::string text;
    const char* subject;  // what Get gives: the cached line, or the file's
  } cases[] = {
      {"quenzil-headers 2\na\t12\tmail\tx\n", "from the file"},           // a field short
      {"quenzil-headers 2\na\tlater\tmail\tx\ty\n", "y"},                 // no number: date 0
      {"quenzil-headers 2\na\t1\tmail\t\xff\xfe\ty\n", "from the file"},  // not UTF-8
      {"quenzil-headers 2\na\t1e999999\tmail\tx\ty\n", "y"},              // no exponent: 1
      {"quenzil-headers 2\na\t1\tjunk\tx\ty\n", "from the file"},         // no such kind
      {"quenzil-headers 2\na\t1\tmail\tx\ty", "from the file"},           // cut short
      {"quenzil-headers 1\na\t1\tx\ty\n", "from the file"},               // another version
      {std::string("\0\0\0\n\n\t\t\t\n", 9), "from the file"},
  };
  for (const Case& c : cases) {
    WriteWhole(HeaderCache::FileOf(dir_), c.text);
    HeaderCache cache(dir_);
    HeaderSummary s;
    ASSERT_TRUE(cache.Get("a", a, s));
    EXPECT_EQ(s.subject, c.subject) << c.text;
  }
}

TEST_F(HeaderCacheTest, ASaveSweepsTheFileASaveKilledHalfWayLeftBeside) {
  const std::string a = Message("a", "Subject: kept\r\n");
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%lx.0.1", static_cast<long>(getpid()));
  const std::string left = dir_ + "/..quenzil-headers." + suffix + ".tmp";
  WriteWhole(left, "quenzil-headers 2\nhalf");
  const utimbuf long_ago{time(nullptr) - 2 * 60 * 60, time(nullptr) - 2 * 60 * 60};
  ASSERT_EQ(utime(left.c_str(), &long_ago), 0);
  HeaderCache cache(dir_);
  HeaderSummary s;
  ASSERT_TRUE(cache.Get("a", a, s));
  cache.Save(false);
  EXPECT_FALSE(Exists(left));
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{".quenzil-headers", "a"}));
  EXPECT_TRUE(HeaderCache(dir_).Get("a", dir_ + "/gone", s));
  EXPECT_EQ(s.subject, "kept");
}

}  // namespace
}  // namespace qz::host::maildir
