/*
 * Keeps the explorer's bars and buttons as shared state records and gives them out through thin
 * wrapper objects. A wrapper holds the store and a pointer to one record (the collection of bars
 * holds the store alone), so reads and writes go straight to that record and two wrappers of one
 * button agree. Setters that change a kept record, and additions of kept ones, end in Save, which
 * writes the store's whole list again. Load fills that list from the file and belongs before any
 * wrapper is given out, since it replaces the records.
 */
#include "host/maildir/command_bar_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "host/maildir/tab_fields.h"
#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"

namespace qz::host::maildir {
namespace {

constexpr char kHeader[] = "quenzil-command-bars";

class Control : public CommandBarControl, public std::enable_shared_from_this<Control> {
 public:
  Control(std::shared_ptr<CommandBarStore> store, std::shared_ptr<ControlState> state)
      : store_(std::move(store)), s_(std::move(state)) {}
  std::string Caption() override { return s_->caption; }
  void SetCaption(std::string_view v) override { Set(s_->caption, std::string(v)); }
  bool Visible() override { return s_->visible; }
  void SetVisible(bool v) override { Set(s_->visible, v); }
  bool Enabled() override { return s_->enabled; }
  void SetEnabled(bool v) override { Set(s_->enabled, v); }
  std::string Tag() override { return s_->tag; }
  void SetTag(std::string_view v) override { Set(s_->tag, std::string(v)); }
  std::string OnAction() override { return s_->on_action; }
  void SetOnAction(std::string_view v) override { Set(s_->on_action, std::string(v)); }
  int32_t Style() override { return s_->style; }
  void SetStyle(int32_t v) override { Set(s_->style, v); }
  int32_t FaceId() override { return s_->face_id; }
  void SetFaceId(int32_t v) override { Set(s_->face_id, v); }
  Event<Ref<CommandBarControl>, bool&>& Click() override { return s_->click; }

 private:
  // T is deduced from both arguments, which is why the text setters build a std::string first.
  // Assigning an equal value returns early, so it costs no rewrite of the file. The button's own
  // flag is enough to decide on saving, because Add has already merged the bar's flag into it.
  template <typename T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    if (!s_->temporary) store_->Save();
  }
  std::shared_ptr<CommandBarStore> store_;
  std::shared_ptr<ControlState> s_;
};

class Controls : public CommandBarControls {
 public:
  Controls(std::shared_ptr<CommandBarStore> store, std::shared_ptr<BarState> bar)
      : store_(std::move(store)), bar_(std::move(bar)) {}
  int32_t Count() override { return static_cast<int32_t>(bar_->controls.size()); }
  Ref<CommandBarControl> Item(int32_t position) override {
    // Positions count from 1: with three buttons, 1 to 3 map to indexes 0 to 2, and 0 or 4 raises.
    // An empty bar refuses every position.
    if (position < 1 || position > Count()) Raise(err::kSubscriptOutOfRange);
    return store_->ControlObject(bar_->controls[static_cast<size_t>(position - 1)]);
  }
  Ref<CommandBarControl> Add(int32_t type, bool temporary) override {
    if (type != kControlButton) Raise(err::kInvalidProcedureCall);
    auto control = std::make_shared<ControlState>();
    control->type = type;
    // A button on a temporary bar is temporary whatever the caller asked for, as Save would skip
    // it along with its bar.
    control->temporary = temporary || bar_->temporary;
    bar_->controls.push_back(control);
    if (!control->temporary) store_->Save();
    return store_->ControlObject(control);
  }

 private:
  std::shared_ptr<CommandBarStore> store_;
  std::shared_ptr<BarState> bar_;
};

class Bar : public CommandBar {
 public:
  Bar(std::shared_ptr<CommandBarStore> store, std::shared_ptr<BarState> bar)
      : store_(std::move(store)), bar_(std::move(bar)) {}
  std::string Name() override { return bar_->name; }
  bool Visible() override { return bar_->visible; }
  void SetVisible(bool visible) override {
    if (bar_->visible == visible) return;
    bar_->visible = visible;
    if (!bar_->temporary) store_->Save();
  }
  int32_t Position() override { return bar_->position; }
  void SetPosition(int32_t position) override {
    if (bar_->position == position) return;
    bar_->position = position;
    if (!bar_->temporary) store_->Save();
  }
  Ref<CommandBarControls> Controls() override {
    // Inside Bar the plain name Controls means this method, so the class has to be named through
    // its namespace.
    return Ref<CommandBarControls>(std::make_shared<maildir::Controls>(store_, bar_));
  }

 private:
  std::shared_ptr<CommandBarStore> store_;
  std::shared_ptr<BarState> bar_;
};

class Bars : public CommandBars {
 public:
  explicit Bars(std::shared_ptr<CommandBarStore> store) : store_(std::move(store)) {}
  int32_t Count() override { return static_cast<int32_t>(store_->bars().size()); }
  Ref<CommandBar> Item(int32_t position) override {
    if (position < 1 || position > Count()) Raise(err::kSubscriptOutOfRange);
    return Wrap(store_->bars()[static_cast<size_t>(position - 1)]);
  }
  Ref<CommandBar> Item(std::string_view name) override {
    // Names are compared exactly, case included. Add refuses duplicates but Load does not look for
    // them; if the file holds two bars of one name, the first is found.
    for (auto& bar : store_->bars()) {
      if (bar->name == name) return Wrap(bar);
    }
    Raise(err::kObjectNotFound);
  }
  Ref<CommandBar> Add(std::string_view name) override {
    for (auto& bar : store_->bars()) {
      if (bar->name == name) Raise(err::kHostException, "A command bar of that name exists.");
    }
    // The new record keeps its defaults: hidden, at position 0 and not temporary, hence the
    // unconditional Save.
    auto bar = std::make_shared<BarState>();
    bar->name = std::string(name);
    store_->bars().push_back(bar);
    store_->Save();
    return Wrap(bar);
  }

 private:
  Ref<CommandBar> Wrap(std::shared_ptr<BarState> bar) {
    return Ref<CommandBar>(std::make_shared<maildir::Bar>(store_, std::move(bar)));
  }
  std::shared_ptr<CommandBarStore> store_;
};

}  // namespace

CommandBarStore::CommandBarStore(std::string path, std::function<void(const std::string&)> warn)
    : path_(std::move(path)), warn_(std::move(warn)) {}

void CommandBarStore::Load() {
  // Wrappers given out earlier keep their old records alive, but those are no longer in the list,
  // so later changes to them don't reach the file.
  bars_.clear();
  if (path_.empty()) return;
  // What a rewrite killed half-way left beside the file.
  SweepAbandonedTempFiles(path_.substr(0, path_.rfind('/') + 1));
  // With no file yet, the store stays empty and nothing is warned about.
  if (!PlainFileExists(path_)) return;
  auto warn = [&](const std::string& message) {
    if (warn_) warn_(path_ + ": " + message);
  };
  try {
    TextFileReader reader(path_);
    int number = 0;
    bool header = false;
    while (!reader.AtEnd()) {
      std::string line = reader.ReadRawLine();
      ++number;
      // Blank lines are passed over but still counted, so the numbers in warnings match the file.
      if (line.empty()) continue;
      std::vector<std::string> f = Fields(line);
      std::string where = "line " + std::to_string(number) + " ";
      if (!header) {
        // Only the first field of the first line that isn't blank is compared; the "1" that Save
        // puts after it is not looked at.
        header = f[0] == kHeader;
        if (!header) {
          warn("not a command bar state file; its bars are not used");
          return;
        }
        continue;
      }
      // A bad number costs one line, not the rest of the file. The record joins the list only
      // after its last number is parsed, so a throw leaves no half-filled bar or button behind.
      try {
        if (f[0] == "bar" && f.size() >= 4) {
          auto bar = std::make_shared<BarState>();
          bar->name = f[1];
          bar->visible = Number(f[2]) != 0;
          bar->position = Whole32(f[3]);
          bars_.push_back(bar);
        } else if (f[0] == "button" && f.size() >= 8 && !bars_.empty()) {
          // The type and the click handlers are not in the file: a loaded button has the default
          // type and no handlers until someone attaches them.
          auto c = std::make_shared<ControlState>();
          c->caption = f[1];
          c->visible = Number(f[2]) != 0;
          c->enabled = Number(f[3]) != 0;
          c->tag = f[4];
          c->on_action = f[5];
          c->style = Whole32(f[6]);
          c->face_id = Whole32(f[7]);
          bars_.back()->controls.push_back(c);
        } else {
          warn(where + "cannot be read; skipped");
        }
      } catch (const Failure&) {
        warn(where + "holds a number out of range; skipped");
      }
    }
  } catch (const Failure& failure) {
    // A failure of the reading itself ends here, and the bars read so far are kept.
    warn(failure.description());
  }
}

void CommandBarStore::Save() {
  if (path_.empty()) return;
  try {
    MakeParentFolders(path_);
    TextFileWriter writer(path_);
    writer.WriteRawLine(std::string(kHeader) + "\t1");
    for (const auto& bar : bars_) {
      // Skipping the bar skips its buttons too, so no button line can end up under the bar written
      // before it.
      if (bar->temporary) continue;
      writer.WriteRawLine("bar\t" + Escape(bar->name) + "\t" + (bar->visible ? "1" : "0") + "\t" +
                          std::to_string(bar->position));
      for (const auto& c : bar->controls) {
        if (c->temporary) continue;
        // The order must match the indexes Load uses, 1 for the caption to 7 for the face id. A
        // visible, enabled button "Go" with tag "t", action "Run", style 0 and face 5 gives the
        // fields button, Go, 1, 1, t, Run, 0, 5.
        writer.WriteRawLine("button\t" + Escape(c->caption) + "\t" + (c->visible ? "1" : "0") +
                            "\t" + (c->enabled ? "1" : "0") + "\t" + Escape(c->tag) + "\t" +
                            Escape(c->on_action) + "\t" + std::to_string(c->style) + "\t" +
                            std::to_string(c->face_id));
      }
    }
    writer.Commit();
  } catch (const Failure& failure) {
    // The change stays in memory, and the next Save tries again with the full list.
    if (warn_) warn_(path_ + ": the command bars could not be saved: " + failure.description());
  }
}

Ref<CommandBars> CommandBarStore::CommandBarsObject() {
  // shared_from_this needs the store to be owned by a shared_ptr already. The wrapper then keeps
  // the store alive.
  return Ref<CommandBars>(std::make_shared<Bars>(shared_from_this()));
}

Ref<CommandBarControl> CommandBarStore::ControlObject(std::shared_ptr<ControlState> control) {
  // Each call makes a new wrapper, but the click event lives in the record, so a handler attached
  // through one wrapper is reached through the others.
  return Ref<CommandBarControl>(std::make_shared<Control>(shared_from_this(), std::move(control)));
}

std::string DefaultCommandBarStatePath() { return StateFolder() + "/command-bars.txt"; }

}  // namespace qz::host::maildir
