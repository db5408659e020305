#include "cli/message_judge.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/data_folder.h"
#include "host/maildir/message_parser.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "store/data_files.h"
#include "store/phrase_table.h"
#include "store/sender_lists.h"
#include "store/settings_keys.h"

namespace qz::cli {

LooseMessage::LooseMessage(std::string_view bytes) {
  using host::maildir::ParsedMessage;
  ParsedMessage parsed = host::maildir::ParseMessage(bytes, host::maildir::FolderKind::kMail);
  host::Ref<host::memory::MemoryFolder> store = host_.AddStore("Messages");
  host::Ref<host::memory::MemoryFolder> folder = store->AddFolder("Inbox");
  is_mail_ = parsed.kind == host::ItemKind::kMail;
  if (!is_mail_) return;
  host::memory::MailMessage message;
  message.subject = parsed.subject;
  message.body = parsed.body;
  message.html_body = parsed.html_body;
  message.sender_address = parsed.sender_address;
  message.sender_name = parsed.sender_name;
  item_ = folder->Deliver(message)->AsMailItem();
}

bool ReadMessageBytes(std::istream& in, std::string& bytes, size_t limit) {
  bytes.clear();
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    const size_t got = static_cast<size_t>(in.gcount());
    bytes.append(buffer, std::min(got, limit - std::min(bytes.size(), limit)));
  }
  return !in.bad();
}

Judge::Judge(const Arguments& args, host::Components& components,
             std::function<host::Ref<host::Application>()> application)
    : platform_(args, held_back_, /*unsaved_settings_in_memory=*/true) {
  connect_ = std::make_unique<Connect>(platform_.Bind(components, std::move(application)));
}

namespace {

// The first list file of the data folder that cannot be read, with the
// reason ("AddBan.Dat: Input past end of file"), or "" when each reads on
// its own (their sum is then what failed).
std::string DamagedListFile(const std::string& folder) {
  for (std::string_view name : {kBanFileName, kAllowFileName, kContactFileName}) {
    try {
      ReadListFile(DataFilePath(folder, name), CountLineForm::kField);
    } catch (const Failure& failure) {
      return std::string(name) + ": " + failure.description();
    }
  }
  return "";
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The first line of a failure message box ("There was a ... Error: ...").
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

bool Judge::Fail(std::string problem) {
  if (problem_.empty()) problem_ = std::move(problem);
  return false;
}

bool Judge::UseShippedData(const std::string& addin_folder) {
  AddinState& s = state();
  const std::string& shipped = s.env.shipped_data_folder;
  if (shipped.empty() || !DataFilesPresent(shipped)) return false;
  s.DataFolder = shipped;
  s.DataFilesMissing = false;
  // What the data folder dialog said cannot be acted on; this line replaces it.
  held_back_.str("");
  notes_ = "quenzil: the data folder " + addin_folder +
           " cannot be created; judged with the shipped data files in " +
           std::filesystem::path(shipped).lexically_normal().string() + "\n";
  return true;
}

bool Judge::Prepare() {
  AddinState& s = state();
  s.DataFilesMissing = false;
  const std::string addin_folder = WithSeparator(s.env.addin_folder);
  try {
    LocateDataFolder(s);
    // LocateDataFolder creates the add-in's folder when it can; when it still
    // does not exist, the home folder cannot take it.
    if (s.DataFilesMissing && !Exists(addin_folder) && !UseShippedData(addin_folder)) {
      return Fail("the data files were not found in " + s.DataFolder + " and the data folder " +
                  addin_folder + " cannot be created");
    }
    if (s.DataFilesMissing) return Fail("the data files were not found in " + s.DataFolder);
    // As the add-in's start-up does once per user, so that a judgement before
    // the first start of the add-in weighs the categories as it will.
    if (GetQzSetting(s.env.settings, keys::kFirstRun).empty()) {
      connect_->RunFirstTime();
      SaveQzSetting(s.env.settings, keys::kFirstRun, "0");
    }
  } catch (const Failure& failure) {
    return Fail("the data folder cannot be set up: " + failure.description());
  }
  try {
    LoadPhraseTable(s);
  } catch (const Failure& failure) {
    return Fail("the phrase files " + std::string(kPhraseFileName) + " and " +
                std::string(kCustomFilterFileName) + " in " + s.DataFolder +
                " cannot be loaded: " + failure.description());
  }
  try {
    LoadSenderLists(s);
  } catch (const Failure& failure) {
    const std::string damaged = DamagedListFile(s.DataFolder);
    return Fail("the sender lists in " + s.DataFolder +
                " cannot be loaded: " + (damaged.empty() ? failure.description() : damaged));
  }
  return true;
}

std::optional<Explanation> Judge::Run(host::Ref<host::MailItem> item, bool explain) {
  const size_t boxes_before = platform_.ui().boxes().size();
  std::optional<Explanation> result;
  try {
    if (explain) {
      result = Explain(state(), item);
    } else {
      result.emplace();
      result->verdict = JudgeMail(state(), item);
    }
  } catch (const Failure& failure) {
    Fail("the message cannot be judged: " + failure.description());
    return std::nullopt;
  }
  const auto& boxes = platform_.ui().boxes();
  for (size_t i = boxes_before; i < boxes.size(); ++i) {
    if (boxes[i].failure) {
      Fail(FirstLine(boxes[i].text));
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace qz::cli
