/*
 * Checks that custom filters survive the trip between the tree and a .qzd file, and what the user
 * is told on the way. Some tests press the button and answer a scripted dialog, while others call
 * the export or import directly with a path and a duplicate mode. A file holds the number of
 * filters, then a text, a category and a weight line for each; the tree holds the same as groups
 * of three nodes. Results are read back from the nodes, the file's bytes and the recorded message
 * boxes, which pile up within a test until cleared.
 */
#include "ui/importexport/filter_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import_export_fixture.h"
#include "ui/importexport/settings_buttons.h"

namespace qz::test {
namespace {

using Texts = std::vector<std::string>;

constexpr const char* kImportFailed =
    "There was an error while importing the filters.  Please try again";

class FilterTransferTest : public ImportExportTest {
 protected:
  // The example of two filters: "Personal / Health" with weight 3, then
  // "Casino Ads" with weight 2.
  void AddExample() {
    // Makes six nodes: Node() counts from 1, so 2 and 3 are the first filter's category and
    // weight, and 6 is the second filter's weight.
    AddFilter(tree, 1, "miracle cure", "Personal / Health", "3");
    AddFilter(tree, 2, "jackpot", "Casino Ads", "2");
  }
  // Goes through the dialog, so the test must queue a script with OnDialog or ChooseExport first;
  // without one the close box is pressed.
  void Button() { ImportExportCustomFilters(s, tree); }
  // Skips the dialog and sets the duplicate mode by hand: "SD" skips, "OD" overwrites and "A"
  // asks.
  void Import(const std::string& bytes, const std::string& mode = "SD") {
    WriteBytes("in.qzd", bytes);
    s.GblInExDupMode = mode;
    ImportFilters(s, Path("in.qzd"), tree);
  }

  ui::TreeView tree{"TreeView1"};
};

TEST_F(FilterTransferTest, ExportWritesTheCustomFilterLayout) {
  AddExample();
  // The old content must be gone afterwards: an export replaces the file and does not append to
  // it.
  WriteBytes("out.qzd", "an older export\r\n");
  ChooseExport(Path("out.qzd"));
  Button();
  EXPECT_TRUE(s.GblInExForFilters);
  // The count comes first, then three lines per filter, with the category as its id: 7 for
  // "Personal / Health" and 2 for "Casino Ads".
  EXPECT_EQ(ReadBytes("out.qzd"), CrLf({"2", "miracle cure", "7", "3", "jackpot", "2", "2"}));
  EXPECT_EQ(Boxes(), Texts{"Done Exporting Filters"});
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
}

TEST_F(FilterTransferTest, ExportOfAnEmptyTreeTellsTheUserAndWritesNothing) {
  ChooseExport(Path("out.qzd"));
  Button();
  EXPECT_EQ(Boxes(), Texts{"There Are No Filters To Export"});
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
  EXPECT_FALSE(Exists("out.qzd"));
  // Called directly, an empty tree or an empty path does nothing at all.
  ExportFiltersToFile(s, Path("out.qzd"), tree);
  AddExample();
  ExportFiltersToFile(s, "", tree);
  // Still the one box from the button, so neither direct call added a message.
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(Exists("out.qzd"));
}

TEST_F(FilterTransferTest, ExportThatCannotWriteFailsWithOurMessage) {
  AddExample();
  // A folder in the file's place and a parent folder that does not exist are two ways for the
  // write to fail; each gives its own box.
  std::filesystem::create_directory(Path("folder.qzd"));
  ExportFiltersToFile(s, Path("folder.qzd"), tree);
  ExportFiltersToFile(s, Path("missing/out.qzd"), tree);
  EXPECT_EQ(Boxes(), (Texts{"There was an error while exporting the filters.  Please try again",
                            "There was an error while exporting the filters.  Please try again"}));
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil");
}

TEST_F(FilterTransferTest, ExportThatFailsPartWayLeavesTheOldFileWhole) {
  // A filter that has lost its weight node: the export needs a third node
  // it does not have.
  ui::TreeNode& filter = tree.Add(nullptr, "1a", "broken");
  tree.Add(&filter, "1b", "Category: Casino Ads");
  const std::string old_file = CrLf({"1", "kept", "2", "1"});
  WriteBytes("out.qzd", old_file);
  ExportFiltersToFile(s, Path("out.qzd"), tree);
  EXPECT_EQ(Boxes(), Texts{"There was an error while exporting the filters.  Please try again"});
  // Byte for byte the old file, so a failure while the filters are gathered must not have emptied
  // or shortened it.
  EXPECT_EQ(ReadBytes("out.qzd"), old_file);
}

TEST_F(FilterTransferTest, RoundTripInSkipOrOverwriteModeChangesNothing) {
  AddExample();
  const Texts before = Nodes(tree);
  ExportFiltersToFile(s, Path("round.qzd"), tree);
  // Drops whatever the export reported, so that the check at the end speaks for the two imports
  // alone.
  env.ui.boxes.clear();
  for (const char* mode : {"SD", "OD"}) {
    SCOPED_TRACE(mode);
    s.GblInExDupMode = mode;
    ImportFilters(s, Path("round.qzd"), tree);
    EXPECT_EQ(Nodes(tree), before);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FilterTransferTest, OverwriteRestoresTheExportedCategoryAndWeight) {
  AddExample();
  ExportFiltersToFile(s, Path("round.qzd"), tree);
  // Changes both fields of the first filter but just the weight of the second; the import must put
  // all three back in place, without new nodes or keys.
  tree.Node(2).set_text("Category: Make Money");
  tree.Node(3).set_text("Weight: 1");
  tree.Node(6).set_text("Weight: 1");
  s.GblInExDupMode = "OD";
  ImportFilters(s, Path("round.qzd"), tree);
  EXPECT_EQ(Nodes(tree), (Texts{"1a=miracle cure", "1b=Category: Personal / Health", "1c=Weight: 3",
                                "2a=jackpot", "2b=Category: Casino Ads", "2c=Weight: 2"}));
}

TEST_F(FilterTransferTest, AskModeAsksForEachDuplicateAndNoSkips) {
  AddExample();
  ExportFiltersToFile(s, Path("round.qzd"), tree);
  env.ui.boxes.clear();
  tree.Node(3).set_text("Weight: 1");
  tree.Node(6).set_text("Weight: 1");
  // Answers are used in the order of the questions, which follows the file: Yes goes to "miracle
  // cure" and No to "jackpot".
  env.ui.QueueAnswer(MsgBoxResult::kYes);
  env.ui.QueueAnswer(MsgBoxResult::kNo);
  s.GblInExDupMode = "A";
  ImportFilters(s, Path("round.qzd"), tree);
  EXPECT_EQ(Boxes(), (Texts{"Duplicate Filter Found 'miracle cure', Overwrite It?",
                            "Duplicate Filter Found 'jackpot', Overwrite It?"}));
  EXPECT_EQ(env.ui.boxes[0].buttons, MsgBoxButtons::kYesNo);
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
  // Yes brings back the exported 3, while No leaves the 1 set above.
  EXPECT_EQ(tree.Node(3).text(), "Weight: 3");
  EXPECT_EQ(tree.Node(6).text(), "Weight: 1");
}

TEST_F(FilterTransferTest, DialogChoiceOfAskThenSkipImportsWithSkip) {
  AddExample();
  ExportFiltersToFile(s, Path("round.qzd"), tree);
  env.ui.boxes.clear();
  // Differs from the exported 3, so an overwrite would show.
  tree.Node(3).set_text("Weight: 1");
  OnDialog([this](frmImportExport& d) {
    d.txtInFileName->Type(Path("round.qzd"));
    // Selects Ask and then Skip: the last choice has to win, with no question left over from the
    // first.
    d.Option2->Select();
    d.Option1->Select();
    d.Command2->Click();
  });
  Button();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(tree.Node(3).text(), "Weight: 1");
}

TEST_F(FilterTransferTest, CategoryLinesBecomeNamesOnlyForTheSevenIds) {
  // An id from 1 to 7 is turned into its name, also behind "Category: ", so "Category: 3" becomes
  // "Adult Content". Other lines are kept and get the prefix put in front, so 9 stays "9" and a
  // name that already has the prefix ends up with two.
  Import(CrLf({"4", "a", "Category: 3", "1", "b", "9", "2", "c", "Casino Ads", "3", "d",
               "Category: Casino Ads", "1"}));
  EXPECT_EQ(Nodes(tree), (Texts{"1a=a", "1b=Category: Adult Content", "1c=Weight: 1",  //
                                "2a=b", "2b=Category: 9", "2c=Weight: 2",              //
                                "3a=c", "3b=Category: Casino Ads", "3c=Weight: 3",     //
                                "4a=d", "4b=Category: Category: Casino Ads", "4c=Weight: 1"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FilterTransferTest, TextsAreTakenAsReadWithAnyLineEnd) {
  // Mixes LF and CR and leaves the last line without an end. The blanks around "spaced" belong to
  // the text and must stay.
  Import("2\n  spaced  \n1\n2\rnext\r5\r1");
  EXPECT_EQ(Nodes(tree), (Texts{"1a=  spaced  ", "1b=Category: General Junkmail", "1c=Weight: 2",
                                "2a=next", "2b=Category: Free Products", "2c=Weight: 1"}));
}

TEST_F(FilterTransferTest, ZeroFiltersImportNothingAndAShortFileFailsAfterWhatItHolds) {
  // With a count of 0 the lines after it are not looked at, and that is no failure.
  Import(CrLf({"0", "ignored", "1", "1"}));
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_TRUE(Boxes().empty());
  // Three announced, two whole and the third cut after its category line.
  Import(CrLf({"3", "a", "1", "1", "b", "2", "2", "c", "3"}));
  // Filters read whole before the end of the file stay in the tree; "c" has no weight line and
  // leaves no nodes behind.
  EXPECT_EQ(Nodes(tree), (Texts{"1a=a", "1b=Category: General Junkmail", "1c=Weight: 1", "2a=b",
                                "2b=Category: Casino Ads", "2c=Weight: 2"}));
  EXPECT_EQ(Boxes(), Texts{kImportFailed});
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil");
}

TEST_F(FilterTransferTest, ATextEqualToACategoryNodeIsADuplicateThatCannotBeOverwritten) {
  AddExample();
  const Texts before = Nodes(tree);
  // The first text equals the text of node 5, a category node without children of its own, and
  // "new" matches nothing.
  const std::string file = CrLf({"2", "Category: Casino Ads", "1", "1", "new", "1", "1"});
  Import(file, "SD");
  // The 6 nodes of the example and 3 for "new".
  EXPECT_EQ(tree.Count(), 9);
  // K starts at the 6 nodes and counts the skipped duplicate as 7.
  EXPECT_EQ(tree.Node(7).key(), "8a");
  EXPECT_TRUE(Boxes().empty());
  // Removing the filter node takes its category and weight nodes along, which brings the tree back
  // to the 6 nodes in `before`.
  tree.Remove(tree.Node(7));
  // Overwriting fails at the first filter and ends the import, so "new" is not added this time.
  Import(file, "OD");
  EXPECT_EQ(Nodes(tree), before);
  EXPECT_EQ(Boxes(), Texts{kImportFailed});
}

TEST_F(FilterTransferTest, ImportOfAMissingOrUnusableFileShowsTheFailure) {
  AddExample();
  std::filesystem::create_directory(Path("folder.qzd"));
  WriteBytes("empty.qzd", "");
  // No path, no file, a folder, and a file without even a count line: each gives one failure box
  // and leaves the tree alone.
  for (const std::string& path :
       {std::string(), Path("missing.qzd"), Path("folder.qzd"), Path("empty.qzd")}) {
    ImportFilters(s, path, tree);
  }
  EXPECT_EQ(Boxes(), Texts(4, kImportFailed));
  EXPECT_EQ(tree.Count(), 6);
}

TEST_F(FilterTransferTest, TakenNumbersAreSkippedByTensAndKKeepsCounting) {
  // Two filters numbered 1 and 7 (as after removals): K starts at 6 nodes.
  AddFilter(tree, 1, "one", "Casino Ads", "1");
  // Takes key "7a", the first one the import would try with 6 nodes in the tree.
  AddFilter(tree, 7, "seven", "Casino Ads", "1");
  Import(CrLf({"3", "x", "1", "1", "one", "1", "1", "y", "1", "1"}));
  // "x" is 7, taken, so 17; "one" (skipped) counts as 18; "y" is 19.
  EXPECT_EQ(Nodes(tree)[6], "17a=x");
  // Nodes() gives a vector counted from 0, so [6] and [9] are the first nodes of the two new
  // groups.
  EXPECT_EQ(Nodes(tree)[9], "19a=y");
  EXPECT_EQ(tree.Count(), 12);
}

TEST_F(FilterTransferTest, YieldsOncePerFilter) {
  int nested = 0;
  // Must be posted before the import, which runs to its end within the call; the yields are the
  // only chance for other work to run in between.
  env.loop.PostAtYield(2, [&] { nested = tree.Count(); });
  Import(CrLf({"3", "a", "1", "1", "b", "1", "1", "c", "1", "1"}));
  // The count is 3 at the second yield, so a yield comes before the nodes of its own filter are
  // added.
  EXPECT_EQ(env.loop.yields(), 3);
  EXPECT_EQ(nested, 3);  // the second yield runs after the first filter went in
}

}  // namespace
}  // namespace qz::test
