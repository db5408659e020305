#ifndef QUENZIL_DESKTOP_VERDICT_EXPLAINER_H_
#define QUENZIL_DESKTOP_VERDICT_EXPLAINER_H_

#include <string>

#include "host/components.h"
#include "host/object_model.h"
#include "platform/settings_store.h"

namespace qz::desktop {

// Explains the verdict on one mail item for the window's "Why?" page: the
// sender-list entries that matched, every phrase hit (where it was found,
// its category, score and weight factor), each category's score with the
// weight it was taken at, the early stop, and the total against 3.0.
//
// The text is the one `quenzil explain` prints (Explain of
// engine/verdict_explanation.h: JudgeMail watched by a VerdictObserver, so
// the numbers are the verdict's own), made over a state of its own: the
// data folder the add-in located (the setting "FileLocation"), the sender
// lists and the phrase table read from it afresh at each call, the weights
// read from `settings` as the verdict reads them. It neither yields nor shows
// a box: a failure is part of the text. It moves and marks nothing, so the
// item stays as it is.
std::string ExplainVerdict(SettingsStore& settings, host::Components& components,
                           const host::Ref<host::MailItem>& item);

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_VERDICT_EXPLAINER_H_
