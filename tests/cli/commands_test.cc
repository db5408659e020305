// The mailbox commands run in process on a Maildir in a temporary home.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "cli_test_env.h"
#include "host/maildir/maildir_host.h"
#include "store/data_files.h"
#include "support/file_bytes.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Runs one command after another through RunCommand and checks three things: the exit status, the
// text on the two output streams and the message files left in the Maildir. A CliHome has to exist
// before the first command, since it points HOME and the XDG folders at a temporary home. What one
// command leaves behind (moved files, lists, lessons, the step to undo) is what the next one
// finds, so the order of calls within a test matters. Status 0 covers work done, nothing to do and
// a question answered no; refusals and errors give 2. Junk and Good supply mail whose bodies fall
// on either side of the test phrases.
std::string Junk(std::string_view subject, std::string_view from = "pills@junk.example") {
  return MailText(subject, "Get cheap pills today.", from);
}
// An empty `id` leaves the header out, and such a message can then be named by its path alone.
// Otherwise "f1@fr" becomes "Message-ID: <f1@fr>" with its own line end, because the text is
// handed over as a complete header line.
std::string Good(std::string_view subject, std::string_view from = "boss@work.example",
                 std::string_view id = "") {
  return MailText(subject, "The meeting is at ten.", from,
                  id.empty() ? "" : "Message-ID: <" + std::string(id) + ">\n");
}

TEST(CleanCommand, MovesTheJunkAndListsIt) {
  CliHome home;
  home.Put("", "1.a", Good("Agenda"));
  home.Put("", "2.a", Junk("Pills one"));
  home.Put("", "3.a", Good("Minutes"));
  home.Put("", "4.a", Junk("Pills two", "Spammer <spam@junk.example>"));

  Outcome r = RunCommand({"clean", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Cleaned \"Inbox\": 2 of 4 messages moved to \"Junk Mail\":\n"
            "  pills@junk.example  Pills one\n"
            "  Spammer <spam@junk.example>  Pills two\n");
  // Progress counts the messages scanned, not those moved: 4 of 4 here, though two went to the
  // junk folder. It goes to the error stream, which is why the standard output above can be
  // compared whole.
  EXPECT_THAT(r.err, HasSubstr("Progress: 4 of 4"));
  EXPECT_EQ(home.Count(""), 2);
  EXPECT_EQ(home.Count(kJunkFolder), 2);

  // Cleaning again finds nothing more.
  r = RunCommand({"clean"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Cleaned \"Inbox\": 0 of 2 messages moved to \"Junk Mail\".\n");
}

TEST(CleanCommand, DryRunListsWhatWouldMoveAndMovesNothing) {
  CliHome home;
  const std::string good = home.Put("", "1.a", Good("Agenda"));
  const std::string junk = home.Put("", "2.a", Junk("Pills one"));
  // A banned sender is junk whatever the words say.
  const std::string banned = home.Put("", "3.a", Good("Hello", "friend@banned.example"));
  // The first line of a list file is the number of addresses that follow, and lines end in CR LF.
  // The count has to match the entries, here one.
  home.data().Write(kBanFileName, "1\r\nfriend@banned.example\r\n");

  Outcome r = RunCommand({"clean", "--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Would move 2 of 3 messages from \"Inbox\" to \"Junk Mail\""));
  // A dry run gives two lines for a message, the file's path and then the verdict indented by
  // four, so the match ties the verdict to that file.
  EXPECT_THAT(r.out, HasSubstr("  " + junk + "\n    junk "));
  EXPECT_THAT(r.out, HasSubstr("  " + banned + "\n    junk "));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr(good)));
  for (const std::string& path : {good, junk, banned}) {
    EXPECT_TRUE(std::filesystem::exists(path)) << path;  // not moved, not even flagged
  }
  // Count gives 0 for a folder that does not exist, so this holds whether or not the dry run
  // created the junk folder.
  EXPECT_EQ(home.Count(kJunkFolder), 0);
}

TEST(CleanCommand, WithPathsAnEmptyFolderLeavesStandardOutputEmpty) {
  CliHome home;
  Outcome r = RunCommand({"clean", "--paths"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // With --paths the standard output is kept for file names, so the sentence that a plain clean
  // prints there moves to the error stream.
  EXPECT_THAT(r.err, HasSubstr("\"Inbox\" is empty: nothing to clean."));
}

// A dry run lists its verdicts as text only, so it refuses the options that
// ask for another output rather than ignore them; nothing moves.
TEST(CleanCommand, DryRunRefusesPathsAndJson) {
  CliHome home;
  home.Put("", "1.a", Junk("Pills one"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clean", "--dry-run", "--paths"},
        std::vector<std::string>{"clean", "--dry-run", "--format=json"}}) {
    Outcome r = RunCommand(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(r.out, "") << args.back();
    EXPECT_THAT(r.err, HasSubstr("--dry-run lists its verdicts as text")) << args.back();
  }
  EXPECT_EQ(home.Count(""), 1);
  // Text is the form a dry run uses anyway, so asking for it by name is accepted; what counts is
  // the format's value, not the presence of the option.
  EXPECT_EQ(RunCommand({"clean", "--dry-run", "--format=text"}).status, 0);
}

TEST(CleanCommand, WithPathsListsTheMovedFilesAloneForAPipe) {
  CliHome home;
  home.Put("", "1.a", Good("Agenda"));
  home.Put("", "2.a", Junk("Pills one"));
  Outcome r = RunCommand({"clean", "--paths"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Cleaned \"Inbox\": 1 of 2 messages moved"));
  // One line end means one moved file. The check stops the test before a path is cut from anything
  // else, as the next line simply drops the last character.
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  const std::string path = r.out.substr(0, r.out.size() - 1);
  EXPECT_THAT(path, HasSubstr(std::string(kJunkFolder) + "/cur/"));
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

TEST(CleanCommand, AnotherFolderByPath) {
  CliHome home;
  home.Put(".Lists", "1.a", Junk("Pills"));
  home.Put(".Lists", "2.a", Good("Digest"));
  // The folder is ".Lists" on disk but is named without the leading dot here. Its junk still goes
  // to the one junk folder under the Inbox, as the last count shows.
  Outcome r = RunCommand({"clean", "Lists"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Cleaned \"Lists\": 1 of 2 messages moved"));
  EXPECT_EQ(home.Count(".Lists"), 1);
  EXPECT_EQ(home.Count(kJunkFolder), 1);
}

TEST(CleanCommand, RefusalsAndErrors) {
  CliHome home;
  Outcome r = RunCommand({"clean"});
  // An empty folder counts as success with nothing to do, unlike the refusals below, which give 2.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\"Inbox\" is empty: nothing to clean.\n");

  r = RunCommand({"clean", "No Such Folder"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("there is no folder \"No Such Folder\""));

  home.Put(std::string(kJunkFolder), "1.a", Junk("Pills"));
  // This is the command-line path of the folder stored as ".INBOX.Junk Mail". Cleaning it would
  // make the junk folder both source and destination, so the command refuses and the message stays
  // where it is.
  r = RunCommand({"clean", "Inbox/Junk Mail"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("is the junk folder"));
  EXPECT_EQ(home.Count(kJunkFolder), 1);

  r = RunCommand({"clean", "a", "b"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("too many arguments"));

  r = RunCommand({"clean", "--maildir", home.home() + "/nowhere"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("there is no Maildir at"));
}

TEST(CleanCommand, ACleanOfAFolderAnotherProgramIsCleaningSaysSoAndMovesNothing) {
  CliHome home;
  home.Put("", "1.a", Junk("Pills one"));
  home.Put("", "2.a", Good("Agenda"));
  // Another clean holds the folder's lock, as a running one does.
  const std::string lock = home.maildir() + "/" + std::string(host::maildir::kPassLockName);
  // O_CREAT is needed because no clean has run in this home yet to create the lock file.
  int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file, not to the process, so a second open of the same file
  // conflicts with it even though the command runs in this very process.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  Outcome r = RunCommand({"clean"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("The folder Inbox is being cleaned by another program."));
  // The refused clean still prints its summary, with the folder's full total of 2 and none moved,
  // while the reason goes to the error stream.
  EXPECT_EQ(r.out,
            "Cleaning \"Inbox\" stopped on an error; 0 of 2 messages had been moved to "
            "\"Junk Mail\".\n");
  EXPECT_EQ(home.Count(""), 2);
  // Closing the sole descriptor releases the lock. The clean that follows succeeds, which also
  // shows that the refused one left nothing locked.
  close(fd);  // the other clean has ended
  r = RunCommand({"clean"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Cleaned \"Inbox\": 1 of 2 messages moved"));
}

// --maildir M is found from the working folder, not from the home folder;
// a Maildir that is not there is named as such by every command.
TEST(CleanCommand, MaildirIsRelativeToTheWorkingFolder) {
  CliHome home;
  const std::string work = home.home() + "/work";
  for (const char* sub : {"cur", "new", "tmp"})
    std::filesystem::create_directories(work + "/M/" + sub);
  std::ofstream(work + "/M/cur/1.a:2,", std::ios::binary) << Junk("Pills");
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder is shared by the whole process. Both commands run before anything is
  // checked and the old folder is then restored, so that later tests do not start from inside this
  // home.
  std::filesystem::current_path(work);
  // The Maildir exists as work/M and not as M in the home folder, so a lookup from the home folder
  // would fail here.
  Outcome clean = RunCommand({"clean", "--yes", "--maildir", "M"});
  Outcome missing = RunCommand({"explain", "--maildir", "Nowhere", "<a@b>"});
  std::filesystem::current_path(before);
  EXPECT_EQ(clean.status, 0) << clean.err;
  // The noun follows the total, not the number moved: "1 of 1 message" here, but "1 of 2 messages"
  // elsewhere.
  EXPECT_THAT(clean.out, StartsWith("Cleaned \"Inbox\": 1 of 1 message moved"));
  EXPECT_TRUE(std::filesystem::is_directory(work + "/M/.INBOX.Junk Mail/cur"));
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("there is no Maildir at " + work + "/Nowhere"));
}

TEST(CleanCommand, MissingDataFilesLeaveTheFilterInactive) {
  CliHome home;
  home.Put("", "1.a", Junk("Pills"));
  home.data().Remove(kPhraseFileName);
  // The add-in's own folder is made from the shipped files on first use;
  // break that too by making it exist empty.
  std::filesystem::create_directories(home.home() + "/data/quenzil");
  Outcome r = RunCommand({"clean", "--no"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("the filter is inactive"));
  EXPECT_EQ(home.Count(""), 1);
}

TEST(UndoCommand, PutsTheLastCleansMessagesBackUnreadAndOnlyOnce) {
  CliHome home;
  const std::string agenda = home.Put("", "1.a", Good("Agenda"));
  const std::string pills = home.Put("", "2.a", Junk("Pills one"));
  // The last argument marks this message as read, so its file name ends in ":2,S" where the other
  // two end in ":2,". Comparing full paths after the undo therefore checks the read state as well
  // as the folder.
  const std::string more = home.Put("", "3.a", Junk("Pills two"), true);
  ASSERT_EQ(RunCommand({"clean", "--yes"}).status, 0);
  ASSERT_EQ(home.Count(kJunkFolder), 2);

  Outcome r = RunCommand({"undo"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The step is named "Clean Folder", not after the command that ran it. The count is the two junk
  // messages; the agenda never moved.
  EXPECT_EQ(r.out, "Undid \"Clean Folder\": 2 messages put back.\n");
  EXPECT_EQ(home.Count(kJunkFolder), 0);
  // The same files as before the clean, read state included.
  for (const std::string& path : {agenda, pills, more}) {
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  // An undo uses up the record it works from, so a second one has nothing left to put back and
  // still succeeds.
  r = RunCommand({"undo"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Nothing to undo.\n");
}

TEST(EmptyJunkCommand, AsksFirst) {
  CliHome home;
  home.Put(std::string(kJunkFolder), "1.a", Junk("Pills one"));
  home.Put(std::string(kJunkFolder), "2.a", Junk("Pills two"));

  Outcome r = RunCommand({"empty-junk", "--no"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The question and the answer given by the option both appear on the error stream, leaving just
  // the result on standard output. Declining is a valid outcome and gives status 0.
  EXPECT_THAT(r.err, HasSubstr("Warning: Are You Sure? [y/n] no"));
  EXPECT_EQ(r.out, "Nothing was emptied.\n");
  EXPECT_EQ(home.Count(kJunkFolder), 2);

  r = RunCommand({"empty-junk", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Emptied \"Junk Mail\": 2 of 2 messages deleted.\n");
  EXPECT_EQ(home.Count(kJunkFolder), 0);

  r = RunCommand({"empty-junk"});
  EXPECT_EQ(r.out, "\"Junk Mail\" is empty.\n");
}

TEST(EmptyJunkCommand, ToDeletedItems) {
  CliHome home;
  // This setting turns emptying from deleting into moving, and the wording of the result changes
  // with it.
  home.SetSetting(keys::kMoveToDeletedItems, "1");
  home.Put(std::string(kJunkFolder), "1.a", Junk("Pills"));
  std::filesystem::create_directories(home.maildir() + "/.Deleted Items/cur");
  std::filesystem::create_directories(home.maildir() + "/.Deleted Items/new");
  std::filesystem::create_directories(home.maildir() + "/.Deleted Items/tmp");
  Outcome r = RunCommand({"empty-junk", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Emptied \"Junk Mail\": 1 of 1 message moved to \"Deleted Items\".\n");
  EXPECT_EQ(home.Count(".Deleted Items"), 1);

  // Without such a folder, the Maildir's Trash, made for the purpose.
  std::filesystem::remove_all(home.maildir() + "/.Deleted Items");
  home.Put(std::string(kJunkFolder), "2.a", Junk("Pills"));
  r = RunCommand({"empty-junk", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The first message went away with the removed Deleted Items folder, so the one counted here is
  // 2.a.
  EXPECT_EQ(home.Count(".Trash"), 1);
  EXPECT_EQ(home.Count(kJunkFolder), 0);
}

TEST(SenderCommands, BanByPathAndAllowByMessageId) {
  CliHome home;
  // Both settings are switched on because the test expects the ban and the allow to move the
  // message as well as write the sender to a list.
  home.SetSetting(keys::kMoveBanned, "1");
  home.SetSetting(keys::kMoveAllowed, "1");
  const std::string path =
      home.Put("", "1.a", Good("Agenda", "Friend <friend@fr.example>", "f1@fr"));
  home.Put("", "2.a", Good("Other"));

  Outcome r = RunCommand({"ban", "--yes", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Ban Sender, 1 message in \"Inbox\":\n"
            "  Friend <friend@fr.example>  Agenda\n"
            "1 message moved out of \"Inbox\".\n");
  // The line ends on both sides make this match a whole line after the count, rather than part of
  // a longer address.
  EXPECT_THAT(home.data().Read(kBanFileName), HasSubstr("\nfriend@fr.example\r\n"));
  EXPECT_EQ(home.Count(kJunkFolder), 1);

  // The ban has moved the file, so `path` no longer names it; the Message-ID finds the message in
  // whichever folder it is now.
  r = RunCommand({"allow", "--yes", "<f1@fr>"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("in \"Junk Mail\""));
  EXPECT_THAT(r.out, HasSubstr("1 message moved out of \"Junk Mail\"."));
  EXPECT_THAT(home.data().Read(kAllowFileName), HasSubstr("\nfriend@fr.example\r\n"));
  // The allowed message is back beside 2.a, which had stayed in the Inbox throughout.
  EXPECT_EQ(home.Count(""), 2);

  // Declined: nothing is written.
  const std::string banned = home.data().Read(kBanFileName);
  // A Message-ID is accepted without its angle brackets too. The list was read after the allow, so
  // the comparison below holds whatever the allow did to it.
  r = RunCommand({"ban", "--no", "f1@fr"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Nothing was changed."));
  EXPECT_EQ(home.data().Read(kBanFileName), banned);
}

TEST(MarkCommands, JunkAndNotJunkTeachMoveAndUndoTakesBothBack) {
  CliHome home;
  const std::string missed =
      home.Put("", "1.a", Good("Quarterly figures", "Ann <ann@work.example>", "q@work.example"));
  home.Put(".Lists", "2.a", Junk("Pills in a list"));
  // This clean comes first so that the junk folder holds a message judged in another folder, ready
  // for the Not Junk step below. The later undo takes back the Junk command, the most recent step,
  // and leaves this move alone.
  ASSERT_EQ(RunCommand({"clean", "Lists"}).status, 0);
  ASSERT_EQ(home.Count(kJunkFolder), 1);

  // Junk: the message goes to the junk folder, and the lesson is kept.
  Outcome r = RunCommand({"junk", missed});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Junk: learned 1 message, moved 1 message.\n");
  EXPECT_EQ(home.Count(""), 0);
  EXPECT_EQ(home.Count(kJunkFolder), 2);
  EXPECT_TRUE(home.data().Exists("OrvaneLearn.Dat"));
  // Looked up by Message-ID because the Junk command has just moved the file away from `missed`.
  r = RunCommand({"explain", "q@work.example"});
  EXPECT_THAT(r.out, HasSubstr("learned")) << r.out;

  // Undo puts it back and forgets the lesson.
  r = RunCommand({"undo"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Undid \"Junk\": 1 message put back.\nForgot what 1 message had taught.\n");
  EXPECT_TRUE(std::filesystem::exists(missed));
  EXPECT_THAT(RunCommand({"explain", "q@work.example"}).out, Not(HasSubstr("learned")));

  // Not Junk: the list's junk goes back to the list it was judged in.
  std::string junked;
  // The file may have a new name after its move, so it is looked up in the folder. After the undo
  // the junk folder holds one message, so the loop cannot pick a wrong one.
  for (const auto& entry : std::filesystem::directory_iterator(home.maildir() + "/" +
                                                               std::string(kJunkFolder) + "/cur")) {
    junked = entry.path();
  }
  r = RunCommand({"not-junk", junked});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Not junk: learned 1 message, moved 1 message.\n");
  // A return to the Inbox would leave this at 0; the message goes back to the folder it was
  // cleaned from.
  EXPECT_EQ(home.Count(".Lists"), 1);
  EXPECT_EQ(home.Count(kJunkFolder), 0);

  // A message that is not there is named, and the status says so.
  r = RunCommand({"junk", "<nowhere@example>"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("<nowhere@example>: no such message"));
}

// Undoing a Junk that relabelled a message learned as normal mail puts the
// message back and its old lesson with it.
TEST(MarkCommands, UndoingARelabellingCorrectionRestoresTheLessonBefore) {
  CliHome home;
  const std::string message =
      home.Put("", "1.a", Good("Quarterly figures", "Ann <ann@work.example>", "q@work.example"));
  // Learning leaves the file in place, so the same path still serves for the Junk command that
  // follows.
  ASSERT_EQ(RunCommand({"learn", "--normal", message}).status, 0);
  ASSERT_EQ(RunCommand({"junk", message}).status, 0);
  Outcome r = RunCommand({"undo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(message));
  // Teaching the same label again tells the outcomes apart: had the undo merely forgotten the
  // lesson, or left the junk label, the message would be learned afresh instead of reported as
  // known.
  r = RunCommand({"learn", "--normal", message});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("learned already")) << r.out;
}

TEST(SenderCommands, Refusals) {
  CliHome home;
  home.Put("", "1.a", Good("Agenda", "a@a.example", "a@a"));
  home.Put(".Lists", "1.b", Good("Digest", "b@b.example", "b@b"));

  Outcome r = RunCommand({"ban", "--yes", "nobody@nowhere"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("no message nobody@nowhere"));

  // One message is in the Inbox and the other in Lists; the messages of a single ban have to share
  // a folder.
  r = RunCommand({"ban", "--yes", "a@a", "b@b"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("different folders"));

  r = RunCommand({"allow"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("too few arguments"));

  // More than 20: the filter refuses, and the status says so.
  std::vector<std::string> args = {"ban", "--yes"};
  // 21 is one above the limit of 20. The messages share one sender, so the limit applies to the
  // messages chosen, not to distinct addresses.
  for (int i = 0; i < 21; ++i) {
    args.push_back(home.Put("", "m" + std::to_string(i), Good("Hello", "x@x.example")));
  }
  r = RunCommand(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("Sorry, you cannot ban more than 20 addresses at once."));
}

// A list with lines beyond its count is copied before the ban rewrites it;
// the box that says so informs and is no refusal.
TEST(SenderCommands, BanOverADamagedListKeepsACopyAndSucceeds) {
  CliHome home;
  home.SetSetting(keys::kMoveBanned, "1");
  // The count says 1 but two addresses follow, so the second lies beyond the count.
  const std::string damaged = "1\r\nold@one.example\r\nhand@added.example\r\n";
  home.data().Write(kBanFileName, damaged);
  const std::string path = home.Put("", "1.a", Good("Agenda", "friend@fr.example"));

  Outcome r = RunCommand({"ban", "--yes", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("was kept as " + home.data().File(kBanFileName) + ".bak"));
  // The copy is compared byte for byte with the list as it was before the ban, including the line
  // beyond the count.
  EXPECT_EQ(ReadBytes(home.data().File(kBanFileName) + ".bak"), damaged);
  EXPECT_THAT(home.data().Read(kBanFileName), HasSubstr("\nfriend@fr.example\r\n"));
  EXPECT_EQ(home.Count(kJunkFolder), 1);
}

TEST(ProgramHelp, EveryCommandExplainsItself) {
  for (const char* name :
       {"clean", "empty-junk", "ban", "allow", "watch", "judge", "explain", "learn"}) {
    Outcome r = RunCommand({name, "--help"});
    EXPECT_EQ(r.status, 0) << name;
    // Options and their help fit a terminal of 80 columns.
    const size_t options = r.out.find("\nOptions:\n");
    // This has to stop the test when the heading is missing, because substr throws when given npos
    // as its start.
    ASSERT_NE(options, std::string::npos) << name;
    // For learn the whole help text is held to 80 columns; for the others the check begins at the
    // options, so their longer usage lines are exempt.
    std::istringstream lines(r.out.substr(std::string_view(name) == "learn" ? 0 : options));
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_THAT(r.out, StartsWith("usage: quenzil " + std::string(name))) << name;
    EXPECT_THAT(r.out, HasSubstr("--help")) << name;
    // The unknown option is reported even for commands that also lack their required arguments
    // here, such as ban, so options are checked before the number of arguments.
    r = RunCommand({name, "--bogus"});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_THAT(r.err, HasSubstr("unknown option --bogus")) << name;
  }
  Outcome r = RunCommand({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("empty-junk"));
  r = RunCommand({"frobnicate"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("unknown command \"frobnicate\""));
  // The two answers contradict each other, so the command refuses rather than let one win.
  r = RunCommand({"clean", "--yes", "--no"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace qz::test
