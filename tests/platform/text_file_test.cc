/*
 * These tests cover line-based text files, using real files and comparing exact bytes. The reader
 * splits at CR, LF or CR LF and turns the ANSI code page into UTF-8; the writer does the reverse,
 * ends lines with CR LF, and replaces the target at Commit, so an operation that stops earlier
 * leaves the old file as it was. The copying functions keep the same promise, and leftovers of
 * dead processes are recognised by the process id in their hidden names. File names are matched
 * without regard to case. The code page is shared state, so a test that changes it puts it back.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform_testing.h"

namespace qz {
namespace {

using testing::FailureNumber;
using testing::FailureOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// AtEnd has to be asked before each ReadLine, because reading past the last line raises a Failure.
std::vector<std::string> ReadAll(const std::string& path) {
  TextFileReader reader(path);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextFileReader, LineEnds) {
  TempFolder dir;
  // CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty line in the middle. In
  // "a\r\r\nb" the first CR ends "a" and the CR LF ends an empty line. A final line end does not
  // open another line: "\r\n" holds one empty line, and an empty file none.
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"3\r\na\r\nb\r\n", {"3", "a", "b"}},
      {"3\ra\rb\r", {"3", "a", "b"}},
      {"3\na\nb\n", {"3", "a", "b"}},
      {"1\r\nx\ry\nz\r\n", {"1", "x", "y", "z"}},
      {"a\r\nlast", {"a", "last"}},
      {"", {}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "f.txt", c.bytes);
    // PrintToString escapes the CR and LF, which would be invisible in the message.
    EXPECT_EQ(ReadAll(dir / "f.txt"), c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST(TextFileReader, ReadingPastTheEndFails) {
  TempFolder dir;
  WriteBytes(dir / "f.txt", "2\r\nonly one\r\n");
  TextFileReader reader(dir / "f.txt");
  EXPECT_EQ(reader.ReadLine(), "2");
  EXPECT_EQ(reader.ReadLine(), "only one");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(FailureNumber([&] { reader.ReadLine(); }), err::kInputPastEndOfFile);

  WriteBytes(dir / "empty.txt", "");
  TextFileReader empty(dir / "empty.txt");
  EXPECT_TRUE(empty.AtEnd());
  EXPECT_EQ(FailureNumber([&] { empty.ReadLine(); }), err::kInputPastEndOfFile);
}

TEST(TextFileReader, LongLineAndCrLfAcrossReadBuffers) {
  TempFolder dir;
  // One line of 3 MB, then CR LF pairs placed at every offset around the
  // 64 KiB read boundary.
  std::string big(3 * 1024 * 1024, 'x');
  std::string bytes = big + "\r\n";
  // The 3 MB line fills 48 blocks of 64 KiB exactly. Its CR LF and this filler take the next 65535
  // bytes, so the following CR is the last byte of a block and its LF the first of the next.
  std::string filler(65535 - 2, 'y');
  bytes += filler + "\r\nz\r\n";
  WriteBytes(dir / "big.txt", bytes);
  Lines lines = ReadAll(dir / "big.txt");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], big);
  EXPECT_EQ(lines[1], filler);
  EXPECT_EQ(lines[2], "z");

  // The CR sits at offset pad. At 65535 the pair is split by the boundary; the neighbouring values
  // catch a boundary that is off by a few bytes.
  for (size_t pad = 65530; pad < 65540; ++pad) {
    WriteBytes(dir / "edge.txt", std::string(pad, 'a') + "\r\nb");
    Lines edge = ReadAll(dir / "edge.txt");
    ASSERT_EQ(edge.size(), 2u) << pad;
    EXPECT_EQ(edge[1], "b");
  }

  // A file that grows after it was opened is read to its end, a CR LF
  // across the end it had then still one line end: the reads follow the
  // size the file had when opened.
  const std::string head(4 * 1024 + 99, 'h');
  WriteBytes(dir / "growing.txt", head + "\r");
  TextFileReader growing(dir / "growing.txt");
  // This relies on WriteBytes writing into the existing file: the open reader would not see a new
  // file put under the same name.
  WriteBytes(dir / "growing.txt", head + "\r\n" + std::string(70 * 1024, 'g') + "\r\nend");
  Lines grown;
  while (!growing.AtEnd()) grown.push_back(growing.ReadLine());
  ASSERT_EQ(grown.size(), 3u);
  EXPECT_EQ(grown[0], head);
  EXPECT_EQ(grown[1], std::string(70 * 1024, 'g'));
  EXPECT_EQ(grown[2], "end");
}

TEST(TextFileReader, OpenErrors) {
  TempFolder dir;
  EXPECT_EQ(FailureNumber([&] { TextFileReader r(dir / "missing.dat"); }), err::kFileNotFound);
  // The system reports ENOENT here as well as for the missing file above, yet the numbers differ,
  // so a missing folder has to be told apart.
  EXPECT_EQ(FailureNumber([&] { TextFileReader r(dir / "no/such.dat"); }), err::kPathNotFound);
  EXPECT_EQ(FailureNumber([&] { TextFileReader r(dir.path()); }), err::kPathFileAccess);
  EXPECT_EQ(FailureNumber([&] { TextFileReader r(""); }), err::kBadFileName);
  if (geteuid() != 0) {  // root reads anything
    WriteBytes(dir / "secret.dat", "1\r\n");
    chmod((dir / "secret.dat").c_str(), 0);
    EXPECT_EQ(FailureNumber([&] { TextFileReader r(dir / "secret.dat"); }), err::kPermissionDenied);
  }
}

TEST(FileFailure, OneReadingOfErrnoNamesTheFileAndTheCause) {
  struct Case {
    int error;
    int32_t number;
    std::string detail;
  };
  // EDQUOT reads like ENOSPC, since a user over quota sees a full disk. EIO has no sentence of its
  // own and shows the system's text.
  const Case cases[] = {
      {ENOENT, err::kFileNotFound, "/d/AddBan.Dat does not exist"},
      {EACCES, err::kPermissionDenied, "permission denied for /d/AddBan.Dat"},
      {EPERM, err::kPermissionDenied, "permission denied for /d/AddBan.Dat"},
      {EROFS, err::kPermissionDenied,
       "permission denied for /d/AddBan.Dat: the file system is read-only"},
      {ENOSPC, err::kDeviceIo, "/d/AddBan.Dat: the disk is full"},
      {EDQUOT, err::kDeviceIo, "/d/AddBan.Dat: the disk is full"},
      {EISDIR, err::kPathFileAccess, "/d/AddBan.Dat is a folder"},
      {EIO, err::kDeviceIo, "/d/AddBan.Dat: " + std::string(std::strerror(EIO))},
  };
  for (const Case& c : cases) {
    Failure f = FileFailure(c.error, "/d/AddBan.Dat");
    EXPECT_EQ(f.number(), c.number) << c.detail;
    EXPECT_EQ(f.description(), DescriptionOf(c.number));  // the system's own text stays
    EXPECT_EQ(f.detail(), c.detail);
  }
}

TEST(FileFailure, ReadersAndWritersNameTheirFile) {
  TempFolder dir;
  EXPECT_EQ(FailureOf([&] { TextFileReader r(dir / "missing.dat"); }).detail,
            dir / "missing.dat" + " does not exist");
  // A writer creates its file, so a missing file is no error; what gets named is the folder.
  EXPECT_EQ(FailureOf([&] { TextFileWriter w(dir / "no/such.dat"); }).detail,
            "the folder " + dir / "no" + " does not exist");
  WriteBytes(dir / "short.dat", "2\r\n");
  TextFileReader reader(dir / "short.dat");
  reader.ReadLine();
  // The first line announces 2 lines and none follows.
  EXPECT_EQ(FailureOf([&] { reader.ReadLine(); }).detail,
            dir / "short.dat" + " ends too early: it holds fewer lines than it announces");

  // A write the file system refuses (here: beyond the process's file size
  // limit, as a full disk refuses it) names the file being written.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default this signal kills the process. Ignored, it lets the write fail with EFBIG, which
  // the writer can report.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowering just the soft limit allows it to be raised again without privileges.
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  // 200 lines of 102 bytes make 20400, far beyond 1024. Buffering decides whether WriteLine or
  // Commit meets the error, so both are inside.
  const std::string written = FailureOf([&] {
                                TextFileWriter writer(dir / "big.dat");
                                for (int i = 0; i < 200; ++i)
                                  writer.WriteLine(std::string(100, 'x'));
                                writer.Commit();
                              }).detail;
  // Restored before the checks, because the limit holds for whatever this process writes, such as
  // a test report.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(written, dir / "big.dat" + ": " + std::strerror(EFBIG));
  EXPECT_FALSE(std::filesystem::exists(dir / "big.dat"));
}

TEST(AnsiCodePage, AllBytesRoundTrip) {
  std::string all;
  // Includes the bytes for which Windows-1252 has no character. They have to survive too: 0x81
  // becomes U+0081 and comes back.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = AnsiToUtf8(all);
  EXPECT_EQ(Utf8ToAnsi(utf8), all);
  EXPECT_EQ(AnsiToUtf8("\x80\x93\x94\xE9\x81"), "€“”é\u0081");
  // The euro sign and the dash have places in the code page; the Cyrillic letter has none and
  // becomes a question mark.
  EXPECT_EQ(Utf8ToAnsi("€ – Ж"), "\x80 \x96 ?");
  // The literal is split because a hex escape takes in all following hex digits, and "b" is one.
  EXPECT_EQ(Utf8ToAnsi("a\xFF"
                       "b"),
            "a?b");  // invalid UTF-8
}

TEST(AnsiCodePage, OtherCodePagesThroughIcu) {
  // The code page applies to the tests that run later in this process, so it is restored at the
  // end.
  std::string saved = AnsiCodePage();
  SetAnsiCodePage("ISO-8859-5");
  EXPECT_EQ(AnsiToUtf8("\xB6"), "Ж");
  EXPECT_EQ(Utf8ToAnsi("Ж€"), "\xB6?");
  SetAnsiCodePage("cp1252");
  EXPECT_EQ(AnsiToUtf8("\x81"), "\u0081");  // our own table again
  EXPECT_THROW(SetAnsiCodePage("no-such-code-page"), Failure);
  // The refused name must leave the page set before it in force.
  EXPECT_EQ(AnsiCodePage(), "cp1252");
  SetAnsiCodePage(saved);
}

TEST(TextFileWriter, WritesCrLfInTheCodePage) {
  TempFolder dir;
  TextFileWriter writer(dir / "out.dat");
  writer.WriteLine("2");
  writer.WriteLine("café €");
  writer.WriteLine("");
  writer.Commit();
  EXPECT_EQ(ReadBytes(dir / "out.dat"), "2\r\ncaf\xE9 \x80\r\n\r\n");
  EXPECT_EQ(ReadAll(dir / "out.dat"), (Lines{"2", "café €", ""}));
  // Commit closes the writer for good; a later line is refused, not appended.
  EXPECT_EQ(FailureNumber([&] { writer.WriteLine("late"); }), err::kBadFileName);
}

TEST(TextFileWriter, UncommittedWriterLeavesTheOldFile) {
  TempFolder dir;
  WriteBytes(dir / "AddBan.Dat", "1\r\nold@example.com\r\n");
  {
    // The inner block ends the writer's life without a Commit, and its destructor must then
    // discard the new text.
    TextFileWriter writer(dir / "AddBan.Dat");
    writer.WriteLine("0");
    // Until Commit the old file is untouched.
    EXPECT_EQ(ReadBytes(dir / "AddBan.Dat"), "1\r\nold@example.com\r\n");
  }
  EXPECT_EQ(ReadBytes(dir / "AddBan.Dat"), "1\r\nold@example.com\r\n");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(TextFileWriter, FailingWriterLeavesTheOldFile) {
  TempFolder dir;
  WriteBytes(dir / "list.dat", "old\r\n");
  try {
    TextFileWriter writer(dir / "list.dat");
    writer.WriteLine("new");
    // The throw destroys the writer while unwinding, so this case ends like the uncommitted one.
    throw Failure(err::kInternal);  // the operation fails half way
  } catch (const Failure&) {
  }
  EXPECT_EQ(ReadBytes(dir / "list.dat"), "old\r\n");
}

// A process id no process has: a child that has ended and been reaped.
pid_t EndedProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  // Until it is waited for, an ended child stays a zombie and its id still counts as in use.
  waitpid(child, &status, 0);
  return child;
}

// Lower-case and without a prefix, as process ids are written in the names of temporary files.
std::string Hex(long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", value);
  return text;
}

TEST(SweepAbandonedTempFiles, RemovesOnlyTheWritersOwnLeftoversWhoseWriterIsGone) {
  TempFolder dir;
  const std::string ended = Hex(EndedProcess());
  const std::string alive = Hex(getpid());
  struct Case {
    std::string name;
    bool old;  // last written two hours ago
    bool removed;
  };
  // The pattern is a dot, the target's name, the process id and two further hex fields, then
  // ".tmp". A match is removed when its process is gone or when it was last written long ago.
  // Names that miss the pattern in one place stay, even with a dead process id.
  const Case cases[] = {
      {".AddBan.Dat." + ended + ".0.3fa2c1.tmp", false, true},  // killed mid-rewrite
      {".Quenzil.ini." + ended + ".1c.a.tmp", false, true},
      {".AddBan.Dat." + alive + ".2.77.tmp", false, false},  // a writer at work
      {".AddBan.Dat." + alive + ".3.78.tmp", true, true},    // no rewrite takes hours
      // Other programs' files, however old.
      {".AddBan.Dat.tmp", true, false},
      {"AddBan.Dat." + ended + ".0.1.tmp", true, false},  // not hidden
      {".AddBan.Dat.swp", true, false},
      {".AddBan.Dat." + ended + ".zz.1.tmp", true, false},  // not hex
      {"." + ended + ".0.1.tmp", true, false},              // no file name
      {".AddBan.Dat." + ended + ".0.1.tmp~", true, false},
      {"AddBan.Dat", true, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/" + c.name;
    WriteBytes(path, "3\r\n");
    if (c.old) {
      // Sets both access and modification time back by 7200 seconds.
      struct timespec times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
  }
  // A folder named like a leftover is no leftover.
  const std::string folder = dir.path() + "/.AddAllow.Dat." + ended + ".0.1.tmp";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

  int expected = 0;
  // Summed from the table, so a new row keeps the expected count right.
  for (const Case& c : cases) expected += c.removed ? 1 : 0;
  EXPECT_EQ(SweepAbandonedTempFiles(dir.path()), expected);
  for (const Case& c : cases) {
    EXPECT_EQ(access((dir.path() + "/" + c.name).c_str(), F_OK) != 0, c.removed) << c.name;
  }
  EXPECT_EQ(access(folder.c_str(), F_OK), 0);
  EXPECT_EQ(SweepAbandonedTempFiles(dir.path() + "/no-such-folder"), 0);
}

TEST(SweepAbandonedTempFiles, KeepsWhatAWriterAtWorkHasOpen) {
  TempFolder dir;
  const std::string target = dir.path() + "/AddBan.Dat";
  TextFileWriter writer(target);
  writer.WriteLine("1");
  // The writer's temporary file carries the id of this live process and is recent. Were it swept
  // away, the Commit below would have nothing to put in place.
  EXPECT_EQ(SweepAbandonedTempFiles(dir.path()), 0);
  writer.WriteLine("a@example.com");
  writer.Commit();
  EXPECT_EQ(ReadAll(target), (Lines{"1", "a@example.com"}));
}

TEST(CopyFileWhole, CopiesEveryByteAndFailsWithoutTouchingTheTarget) {
  TempFolder dir;
  // Mixed line ends, bytes above 0x7F and more than one read buffer.
  std::string bytes = "a\rb\nc\r\n\x80\xff";
  bytes += std::string(200000, 'x');
  WriteBytes(dir / "AddBan.Dat", bytes);
  WriteBytes(dir / "copy.bak", "old");
  // The source is asked for in another case and must still be found.
  CopyFileWhole(dir / "addban.dat", dir / "copy.bak");
  EXPECT_EQ(ReadBytes(dir / "copy.bak"), bytes);

  // Reset to "old", so that the last check shows neither failed copy touched it. The first failure
  // has a valid target, so a missing source must be noticed before that target is replaced.
  WriteBytes(dir / "copy.bak", "old");
  EXPECT_EQ(FailureNumber([&] { CopyFileWhole(dir / "missing.dat", dir / "copy.bak"); }),
            err::kFileNotFound);
  EXPECT_EQ(FailureNumber([&] { CopyFileWhole(dir / "AddBan.Dat", dir / "no/copy.bak"); }),
            err::kPathNotFound);
  EXPECT_EQ(ReadBytes(dir / "copy.bak"), "old");
}

// Two installs of one folder at the same time: the later finds it made,
// and neither touches what the other is staging.
TEST(MakeFolderOfCopies, MakesTheFolderWholeOnceAndLeavesOthersStagingAlone) {
  TempFolder dir;
  WriteBytes(dir / "a.dat", "a");
  WriteBytes(dir / "b.dat", "b");
  // Looks like a staging folder, but its name has no process id, so it must be neither used nor
  // removed.
  std::filesystem::create_directory(dir / "data.installing");
  WriteBytes(dir / "data.installing/a.dat", "another install's copy");

  EXPECT_TRUE(MakeFolderOfCopies(dir / "data", {dir / "a.dat", dir / "b.dat"}));
  EXPECT_EQ(ReadBytes(dir / "data/a.dat"), "a");
  EXPECT_EQ(ReadBytes(dir / "data/b.dat"), "b");
  // The trailing slash names the same folder. False says it was already there, and the shorter
  // list of files does not alter it.
  EXPECT_FALSE(MakeFolderOfCopies(dir / "data/", {dir / "b.dat"}));
  EXPECT_EQ(ReadBytes(dir / "data.installing/a.dat"), "another install's copy");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no particular order. The full list also proves that no staging
  // folder was left.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.dat", "data", "data.installing"}));
}

// An install that died while staging leaves a hidden folder beside the
// target: the next install removes it, and keeps one whose process lives.
TEST(MakeFolderOfCopies, RemovesWhatADeadInstallLeftStaging) {
  TempFolder dir;
  WriteBytes(dir / "a.dat", "a");
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Reaped here, so that its id belongs to no process when the install looks it up.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  char dead[64], alive[64], other[64];
  std::snprintf(dead, sizeof dead, ".data.%lx.0.1.tmp", static_cast<long>(child));
  std::snprintf(alive, sizeof alive, ".data.%lx.0.2.tmp", static_cast<long>(getpid()));
  // Staged by a dead install of "data.x", not of "data".
  std::snprintf(other, sizeof other, ".data.x.%lx.0.3.tmp", static_cast<long>(child));
  for (const char* staging : {dead, alive, other}) {
    std::filesystem::create_directory(dir / staging);
    WriteBytes(dir / (std::string(staging) + "/a.dat"), "half");
  }

  EXPECT_TRUE(MakeFolderOfCopies(dir / "data", {dir / "a.dat"}));
  EXPECT_EQ(ReadBytes(dir / "data/a.dat"), "a");
  EXPECT_FALSE(std::filesystem::exists(dir / dead));
  EXPECT_TRUE(std::filesystem::exists(dir / alive));
  EXPECT_TRUE(std::filesystem::exists(dir / other));
}

TEST(TextFileWriter, ReplacesTheFileSpeltInAnotherCase) {
  TempFolder dir;
  WriteBytes(dir / "AddBan.Dat", "old\r\n");
  // The new content must not change who may read the file, so the old mode has to carry over to
  // the replacement.
  chmod((dir / "AddBan.Dat").c_str(), 0640);
  TextFileWriter writer(dir / "addban.dat");
  writer.WriteLine("new");
  writer.Commit();
  EXPECT_EQ(ReadBytes(dir / "AddBan.Dat"), "new\r\n");
  // The existing spelling is kept, and no second file appears under the one asked for.
  EXPECT_FALSE(std::filesystem::exists(dir / "addban.dat"));
  struct stat st;
  ASSERT_EQ(stat((dir / "AddBan.Dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(TextFileWriter, Errors) {
  TempFolder dir;
  EXPECT_EQ(FailureNumber([&] { TextFileWriter w(""); }), err::kBadFileName);
  EXPECT_EQ(FailureNumber([&] { TextFileWriter w(dir / "no/such.dat"); }), err::kPathNotFound);
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(FailureNumber([&] { TextFileWriter w(dir / "sub"); }), err::kPathFileAccess);
  if (geteuid() != 0) {
    // The folder can be read and entered but not written, so no new file can be created in it.
    // Root is not held back by this, hence the condition.
    chmod((dir / "sub").c_str(), 0500);
    EXPECT_EQ(FailureNumber([&] { TextFileWriter w(dir / "sub/x.dat"); }), err::kPermissionDenied);
  }
}

TEST(FileNames, MatchedWithoutRegardToCase) {
  TempFolder dir;
  WriteBytes(dir / "AddBan.Dat", "0\r\n");
  WriteBytes(dir / "Straße.dat", "0\r\n");
  std::filesystem::create_directory(dir / "Folder.Dat");
  WriteBytes(dir / ".hidden", "0\r\n");

  EXPECT_EQ(ResolvePath(dir / "addban.dat"), dir / "AddBan.Dat");
  EXPECT_EQ(ResolvePath(dir / "ADDBAN.DAT"), dir / "AddBan.Dat");
  // Needs full Unicode case folding, where ß equals "ss"; lowering letter by letter would not
  // match six letters with seven.
  EXPECT_EQ(ResolvePath(dir / "STRASSE.DAT"), dir / "Straße.dat");
  EXPECT_EQ(ResolvePath(dir / "AddAllow.Dat"), dir / "AddAllow.Dat");  // none: unchanged
  EXPECT_EQ(ResolvePath(dir / "no/addban.dat"), dir / "no/addban.dat");

  EXPECT_TRUE(PlainFileExists(dir / "addban.dat"));
  // A folder of that name is not a plain file, and neither, below, is a hidden one.
  EXPECT_FALSE(PlainFileExists(dir / "folder.dat"));
  EXPECT_FALSE(PlainFileExists(dir / ".hidden"));
  EXPECT_FALSE(PlainFileExists(dir / "missing.dat"));

  EXPECT_EQ(ReadAll(dir / "ADDBAN.dat"), Lines{"0"});
}

TEST(FileNames, TwoSpellingsAreOneFileToEveryReaderAndWriter) {
  TempFolder dir;
  WriteBytes(dir / "addban.dat", "1\r\nlower\r\n");
  WriteBytes(dir / "AddBan.Dat", "1\r\nmixed\r\n");
  // Even an exact match for "addban.dat" gives way to the other spelling. If the result followed
  // the spelling asked for, two callers could read and write different files.
  for (const char* asked : {"AddBan.Dat", "addban.dat", "ADDBAN.DAT"}) {
    EXPECT_EQ(ResolvePath(dir / asked), dir / "AddBan.Dat") << asked;
  }
  EXPECT_EQ(Spellings(dir / "addban.dat"),
            (std::vector<std::string>{dir / "AddBan.Dat", dir / "addban.dat"}));
  EXPECT_EQ(ReadAll(dir / "addban.dat"), (Lines{"1", "mixed"}));
  // The writer has to choose as the reader does, so it replaces AddBan.Dat although it was given
  // the other name.
  TextFileWriter writer(dir / "addban.dat");
  writer.WriteLine("0");
  writer.Commit();
  EXPECT_EQ(ReadBytes(dir / "AddBan.Dat"), "0\r\n");
  EXPECT_EQ(ReadBytes(dir / "addban.dat"), "1\r\nlower\r\n");  // left alone
}

}  // namespace
}  // namespace qz
