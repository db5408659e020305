/*
 * Loads labelled training messages from a Maildir. The folder loader lists the files of cur and
 * new, sorts them, and passes each file's bytes through the single-message function, which parses
 * them, drops what is not mail and lower-cases the texts. Only the loader adds the file name, so a
 * sample made straight from raw bytes has an empty one.
 */
#include "samples.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/maildir/message_parser.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace qz::train {

std::optional<Sample> SampleFromMessage(std::string_view raw, bool spam) {
  // The Maildir host's own reading of a message file, so the texts are
  // exactly those its mail items hand to the verdict.
  host::maildir::ParsedMessage m =
      host::maildir::ParseMessage(raw, host::maildir::FolderKind::kMail);
  if (m.kind != host::ItemKind::kMail) return std::nullopt;
  Sample sample;
  sample.spam = spam;
  sample.subject = LowerCase(m.subject);
  sample.body = LowerCase(m.body.empty() ? m.html_body : m.body);
  return sample;
}

std::vector<Sample> LoadMaildir(const std::string& folder, bool spam) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const char* sub : {"cur", "new"}) {
    fs::path dir = fs::path(folder) / sub;
    std::error_code ec;
    // One of the two folders may be missing; only finding no file in either raises.
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  if (files.empty()) Raise(err::kPathNotFound, "no messages in the Maildir " + folder);
  // Directory iteration has no defined order, so sorting keeps runs repeatable; comparing bare
  // names also mixes cur and new instead of putting one after the other.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  std::vector<Sample> samples;
  samples.reserve(files.size());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Raise(err::kPermissionDenied, "cannot read " + file.string());
    std::ostringstream raw;
    raw << in.rdbuf();
    std::optional<Sample> sample = SampleFromMessage(raw.str(), spam);
    if (!sample) continue;
    sample->name = file.filename().string();
    samples.push_back(std::move(*sample));
  }
  return samples;
}

}  // namespace qz::train
