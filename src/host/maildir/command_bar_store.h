#ifndef QUENZIL_HOST_MAILDIR_COMMAND_BAR_STORE_H_
#define QUENZIL_HOST_MAILDIR_COMMAND_BAR_STORE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/command_bars.h"

// The explorer's command bars, kept between runs in the host's state file.
//
// The file (by default $XDG_STATE_HOME/quenzil/command-bars.txt, that is
// ~/.local/state/quenzil/command-bars.txt) is UTF-8 text, one record a line,
// fields separated by a tab (a tab, a line break or a backslash inside a
// field is written \t, \n, \\):
//
//     quenzil-command-bars	1
//     bar	<name>	<visible 0|1>	<position>
//     button	<caption>	<visible>	<enabled>	<tag>	<on action>	<style>
//     <face id>
//
// Each button line belongs to the bar line above it. Bars and buttons added
// as temporary are not written. The file is rewritten whole, atomically,
// after every change of a kept bar or button. Lines that cannot be read are
// skipped with a warning; a damaged file never stops the host.
namespace qz::host::maildir {

struct ControlState {
  int32_t type = kControlButton;
  std::string caption;
  bool visible = true;
  bool enabled = true;
  std::string tag;
  std::string on_action;
  int32_t style = 0;
  int32_t face_id = 0;
  bool temporary = false;
  Event<Ref<CommandBarControl>, bool&> click;
};

struct BarState {
  std::string name;
  bool visible = false;
  int32_t position = 0;
  bool temporary = false;
  std::vector<std::shared_ptr<ControlState>> controls;
};

class CommandBarStore : public std::enable_shared_from_this<CommandBarStore> {
 public:
  // `path` empty: nothing is read or written.
  CommandBarStore(std::string path, std::function<void(const std::string&)> warn);

  // Reads the state file, replacing the bars held.
  void Load();
  // Writes the kept bars and buttons; a failure is warned about.
  void Save();

  std::vector<std::shared_ptr<BarState>>& bars() { return bars_; }

  // The object model over this store's bars.
  Ref<CommandBars> CommandBarsObject();
  Ref<CommandBarControl> ControlObject(std::shared_ptr<ControlState> control);

 private:
  std::string path_;
  std::function<void(const std::string&)> warn_;
  std::vector<std::shared_ptr<BarState>> bars_;
};

// $XDG_STATE_HOME/quenzil/command-bars.txt, or
// ~/.local/state/quenzil/command-bars.txt.
std::string DefaultCommandBarStatePath();

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_COMMAND_BAR_STORE_H_
