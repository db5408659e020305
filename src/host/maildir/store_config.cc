/*
 * Reads the list of mail stores from a text file and makes the paths in it absolute.
 * ReadStoreConfig works line by line, skips a bad line with a warning and sends each accepted path
 * through ExpandHome. CommandLinePath shares ExpandHome for home and absolute paths but starts
 * relative ones at the working folder. Nothing is cached: the environment is read again at each
 * call.
 */
#include "host/maildir/store_config.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "host/maildir/folder_names.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qz::host::maildir {
namespace {

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return LowerCase(text.substr(text.size() - suffix.size())) == LowerCase(suffix);
}

}  // namespace

std::string ExpandHome(std::string_view path) {
  if (path == "~") return Home();
  // The slash stays in the remainder: with HOME=/home/u, "~/mail" gives "/home/u" plus "/mail".
  // "~bob/x" matches no case and becomes "/home/u/~bob/x".
  if (path.substr(0, 2) == "~/") return Home() + std::string(path.substr(1));
  if (!path.empty() && path[0] == '/') return std::string(path);
  return Home() + "/" + std::string(path);
}

std::string CommandLinePath(std::string_view path) {
  if (path == "~" || path.substr(0, 2) == "~/" || (!path.empty() && path[0] == '/')) {
    return ExpandHome(path);
  }
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return ExpandHome(path);
  // Normalising works on the text alone, without following links: "../a" from /x/y gives /x/a.
  return (here / std::string(path)).lexically_normal().string();
}

std::string DefaultStoreConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A value that does not start with "/" is ignored, as if the variable were unset.
  std::string base = xdg && *xdg == '/' ? xdg : Home() + "/.config";
  return base + "/quenzil/stores.conf";
}

std::vector<StoreConfig> DefaultStores() { return {{"Mail", Home() + "/Maildir", Layout::kAuto}}; }

std::vector<StoreConfig> ReadStoreConfig(const std::string& path,
                                         std::vector<std::string>& warnings) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return DefaultStores();
  std::vector<StoreConfig> stores;
  std::set<std::string> names;
  try {
    TextFileReader reader(path);
    int number = 0;
    while (!reader.AtEnd()) {
      std::string line = reader.ReadRawLine();
      ++number;
      std::string where = path + ", line " + std::to_string(number) + ": ";
      std::string_view text = TrimBlanks(line);
      while (!text.empty() && text.back() == '\t') text.remove_suffix(1);
      if (text.empty() || text[0] == '#') continue;
      // Only the first "=" splits the line, so the one in ":LAYOUT=fs" stays in the path.
      size_t eq = text.find('=');
      if (eq == std::string_view::npos) {
        warnings.push_back(where + "expected \"name = path\"; line skipped");
        continue;
      }
      StoreConfig store;
      store.name = std::string(TrimBlanks(text.substr(0, eq)));
      std::string location(TrimBlanks(text.substr(eq + 1)));
      if (!IsValidUtf8(store.name) || !IsAcceptableFolderName(store.name)) {
        warnings.push_back(where + "unusable store name; line skipped");
        continue;
      }
      // Names are compared in lower case: "mail" after "Mail" is a duplicate.
      if (!names.insert(LowerCase(store.name)).second) {
        warnings.push_back(where + "the store \"" + store.name + "\" is named twice; line skipped");
        continue;
      }
      if (EndsWithIgnoreCase(location, ":LAYOUT=fs")) {
        store.layout = Layout::kFs;
        // 10 is the length of ":LAYOUT=fs", and 17 below that of ":LAYOUT=maildir++"; each must
        // change with its text.
        location.resize(location.size() - 10);
      } else if (EndsWithIgnoreCase(location, ":LAYOUT=maildir++")) {
        store.layout = Layout::kMaildirPlusPlus;
        location.resize(location.size() - 17);
      }
      // Tested after the suffix is cut, so "Work = :LAYOUT=fs" also counts as having no path.
      if (location.empty()) {
        warnings.push_back(where + "no path for the store \"" + store.name + "\"; line skipped");
        // Gives the name back, so that a later line may still define this store.
        names.erase(LowerCase(store.name));
        continue;
      }
      store.root = ExpandHome(location);
      while (store.root.size() > 1 && store.root.back() == '/') store.root.pop_back();
      stores.push_back(std::move(store));
    }
  } catch (const Failure& failure) {
    warnings.push_back(path + ": " + failure.description() + "; using ~/Maildir");
    // Stores read before the failure are dropped, while their warnings stay.
    return DefaultStores();
  }
  // A readable file without one usable line gives an empty list, not the default store.
  return stores;
}

}  // namespace qz::host::maildir
