#ifndef QUENZIL_TESTS_SUPPORT_ENVIRONMENT_H_
#define QUENZIL_TESTS_SUPPORT_ENVIRONMENT_H_

#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "store/state.h"
#include "support/standard_mailbox.h"

// Everything an add-in, engine or dialog test runs against: the standard
// mailbox, an in-memory settings store, the scripted Ui, the test message
// loop (events posted to it run at a later DoEvents) and a recording shell,
// bound together in `services`.
//
//   qz::test::TestEnvironment env;
//   qz::AddinState state(env.services);
//   env.loop.PostAtYield(2, [&] { env.host.RaiseNewMail(); });
//   env.ui.QueueAnswer(qz::MsgBoxResult::kYes);
//
// services.addin_folder starts empty; a test that needs the shipped data
// files sets it (to a TempFolder, for instance).
namespace qz::test {

struct TestEnvironment : StandardMailbox {
  explicit TestEnvironment(const StandardLayoutOptions& options = {}) : StandardMailbox(options) {}
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  MemorySettingsStore settings;
  ScriptedUi ui;
  TestMessageLoop loop;
  RecordingShell shell;
  Services services{
      settings, ui, loop, shell, host.components(), [this] { return host.application(); }, ""};
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_ENVIRONMENT_H_
