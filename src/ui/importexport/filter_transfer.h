#ifndef QUENZIL_UI_IMPORTEXPORT_FILTER_TRANSFER_H_
#define QUENZIL_UI_IMPORTEXPORT_FILTER_TRANSFER_H_

#include <string>
#include <string_view>

#include "platform/controls.h"
#include "store/state.h"

// Moving custom filters between the filter tree of the Settings dialog
// (TreeView1) and a filter export file. Only the tree changes; the custom
// filter file changes when the Settings dialog saves.
//
// A filter export file has the layout of the custom filter file: a count
// line, then three lines per filter (text, category id "1" to "7" or the
// name as written, weight), in the ANSI code page with CR LF after every
// line. In the tree every filter is a group of three nodes (filter_group.h).
namespace qz {

inline constexpr std::string_view kExportFiltersFailed =
    "There was an error while exporting the filters.  Please try again";
inline constexpr std::string_view kImportFiltersFailed =
    "There was an error while importing the filters.  Please try again";

// Writes every filter of `tree` to Filename: the node count divided by 3,
// rounded half to even, then the text of each of the first three times that
// many nodes, each "Category: " removed and a category name turned into its
// id, each "Weight: " removed. The file is replaced only once all of it has
// been written. An empty tree or an empty Filename does nothing. Ends with
// "Done Exporting Filters" (title "Quenzil 1.5"); a failure shows
// kExportFiltersFailed (title "Quenzil") and leaves an existing file as it
// was.
void ExportFiltersToFile(AddinState& s, const std::string& Filename, ui::TreeView& tree);

// Reads the filters of Filename into `tree`. Each filter is numbered K
// (starting from the tree's node count, one more for every filter of the
// file, duplicates included; FilterKeyCounter is neither read nor changed).
// A filter whose text equals the text of some node (first in node order, any
// level) is a duplicate, treated by GblInExDupMode: "SD" skips it, "OD"
// overwrites the node and its two children, "A" asks "Duplicate Filter Found
// '<text>', Overwrite It?" (Yes/No, title "Quenzil 1.5"), anything else
// skips. Any other filter is added at the end as the group K + "a", "b",
// "c"; when a key of K is taken, K grows by 10 until all three are free.
// Yields to the message loop once per filter. A successful import shows
// nothing. Any failure (no such file, an empty path, a file shorter than its
// count, overwriting a node that is not a filter node, a full tree) shows
// kImportFiltersFailed (title "Quenzil") and ends the import; filters added
// or overwritten before stay, and a filter the file does not hold in full
// adds or changes nothing.
void ImportFilters(AddinState& s, const std::string& Filename, ui::TreeView& tree);

}  // namespace qz

#endif  // QUENZIL_UI_IMPORTEXPORT_FILTER_TRANSFER_H_
