// Moves and deliveries under failing file calls: the message is always
// whole in its source or its destination.
#include "host/maildir/file_ops.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "maildir_test_util.h"
#include "support/temp_folder.h"

namespace qz::host::maildir {
namespace {

// Fails the n-th call (counting every call from 1) with `error`, and can
// make every rename look like one across file systems.
class FailingOps : public FileOps {
 public:
  // Counting starts at 1, so 0 means that no call fails.
  int fail_at = 0;
  // Any error but EXDEV will do here; EXDEV is what a rename across file systems returns and would
  // ask for a copy instead of reporting a failure.
  int error = EIO;
  bool cross_device = false;
  int calls = 0;

  int RenameNoReplace(const std::string& from, const std::string& to) override {
    // Checked first, so a rename refused with EXDEV below still counts as a call.
    if (Fails()) return error;
    // A rename out of tmp/ is let through, because that is how a finished copy gets to its place
    // inside the destination.
    if (cross_device && !DirName(from).ends_with("/tmp")) return EXDEV;
    return FileOps::RenameNoReplace(from, to);
  }
  int WriteNewFile(const std::string& path, std::string_view data) override {
    return Fails() ? error : FileOps::WriteNewFile(path, data);
  }
  int CopyToNewFile(const std::string& from, const std::string& to) override {
    return Fails() ? error : FileOps::CopyToNewFile(from, to);
  }
  int Unlink(const std::string& path) override { return Fails() ? error : FileOps::Unlink(path); }
  int SyncDir(const std::string& dir) override { return Fails() ? error : FileOps::SyncDir(dir); }

 private:
  // Equal, not greater or equal: exactly one call fails, and the calls that clean up after it work
  // again.
  bool Fails() { return ++calls == fail_at; }
};

// Where the message is after a move: "source", "destination", or what went
// wrong.
std::string WhereIs(const std::string& src_dir, const std::string& dst_dir,
                    const std::string& content) {
  int found = 0;
  std::string where = "nowhere";
  for (const auto& [dir, name] :
       {std::pair{src_dir, "source"}, std::pair{dst_dir, "destination"}}) {
    for (const std::string& file : Entries(dir)) {
      // One file with other content decides the result at once, so a half-written copy is reported
      // even when the whole message is also there.
      if (ReadWhole(dir + "/" + file) != content) return "damaged in " + std::string(name);
      ++found;
      where = name;
    }
  }
  return found > 1 ? "in both" : where;
}

TEST(FileOps, AMoveThatFailsAtAnyCallLeavesTheMessageWholeInOneFolder) {
  // Large enough that a copy cut short would show up as different content.
  const std::string content = "Subject: precious\n\n" + std::string(200000, 'x') + "\n";
  for (bool cross_device : {false, true}) {
    // A move that needs fewer than fail_at calls meets no failure and must simply succeed, so
    // going up to 8 does no harm to the shorter rename path.
    for (int fail_at = 1; fail_at <= 8; ++fail_at) {
      test::TempFolder temp;
      MakeMaildir(temp.File("src"));
      MakeMaildir(temp.File("dst"));
      WriteWhole(temp.File("src/cur/m:2,S"), content);
      FailingOps ops;
      ops.cross_device = cross_device;
      ops.fail_at = fail_at;
      int result = MoveMessage(ops, temp.File("src/cur/m:2,S"), temp.File("dst/cur"), "n:2,S",
                               temp.File("dst/tmp"));
      std::string where = WhereIs(temp.File("src/cur"), temp.File("dst/cur"), content);
      SCOPED_TRACE((cross_device ? "across file systems, call " : "rename, call ") +
                   std::to_string(fail_at));
      // The result has to match the files: an error may be returned only while the source alone
      // holds the message. A failure late in the move must therefore be undone or not reported, or
      // a caller who tries again would work on a wrong picture.
      if (result == 0) {
        EXPECT_EQ(where, "destination");
      } else {
        EXPECT_EQ(where, "source");
      }
      EXPECT_TRUE(Entries(temp.File("dst/tmp")).empty());
    }
  }
}

TEST(FileOps, ADeliveryIsAllOrNothing) {
  for (int fail_at = 1; fail_at <= 3; ++fail_at) {
    test::TempFolder temp;
    MakeMaildir(temp.File("box"));
    FailingOps ops;
    ops.fail_at = fail_at;
    std::string name;
    int result = DeliverMessage(ops, "Subject: hi\n\nbody\n", temp.File("box/tmp"),
                                temp.File("box/new"), name);
    SCOPED_TRACE(fail_at);
    EXPECT_TRUE(Entries(temp.File("box/tmp")).empty());
    std::vector<std::string> delivered = Entries(temp.File("box/new"));
    // On success, name holds the file name that the delivery chose; new/ must contain that file
    // and nothing else.
    if (result == 0) {
      ASSERT_EQ(delivered, std::vector<std::string>{name});
      EXPECT_EQ(ReadWhole(temp.File("box/new/" + name)), "Subject: hi\n\nbody\n");
    } else {
      EXPECT_TRUE(delivered.empty());
    }
  }
}

TEST(FileOps, RenameNeverReplacesAMessage) {
  test::TempFolder temp;
  WriteWhole(temp.File("a"), "first");
  WriteWhole(temp.File("b"), "second");
  // A plain rename() would silently replace b and lose its message; here the call has to fail and
  // leave both files as they were.
  EXPECT_EQ(SystemFileOps().RenameNoReplace(temp.File("a"), temp.File("b")), EEXIST);
  EXPECT_EQ(ReadWhole(temp.File("b")), "second");
  EXPECT_EQ(ReadWhole(temp.File("a")), "first");
}

}  // namespace
}  // namespace qz::host::maildir
