#include "samples.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "message_texts.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace qz::train {

Sample SampleFromMessage(std::string_view raw, bool spam) {
  MessageTexts texts = DecodeMessage(raw);
  Sample sample;
  sample.spam = spam;
  sample.subject = LowerCase(texts.subject);
  sample.body = LowerCase(texts.body.empty() ? texts.html_body : texts.body);
  return sample;
}

std::vector<Sample> LoadMaildir(const std::string& folder, bool spam) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const char* sub : {"cur", "new"}) {
    fs::path dir = fs::path(folder) / sub;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  if (files.empty()) Raise(err::kPathNotFound, "no messages in the Maildir " + folder);
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  std::vector<Sample> samples;
  samples.reserve(files.size());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Raise(err::kPermissionDenied, "cannot read " + file.string());
    std::ostringstream raw;
    raw << in.rdbuf();
    Sample sample = SampleFromMessage(raw.str(), spam);
    sample.name = file.filename().string();
    samples.push_back(std::move(sample));
  }
  return samples;
}

}  // namespace qz::train
