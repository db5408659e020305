#ifndef QUENZIL_ENGINE_ENGINE_STATE_H_
#define QUENZIL_ENGINE_ENGINE_STATE_H_

#include <memory>

#include "store/state.h"

// What the engine keeps for one loaded add-in beside the shared state: the
// prepared form of the phrase table its verdicts use, and the observer of a
// scan's verdicts. AddinState holds it for the engine without knowing its
// type (AddinState::engine), so the store below knows nothing of the
// engine's types.
namespace qz {

struct PreparedPhraseTable;  // engine/verdict.cc
class VerdictObserver;       // engine/verdict_observer.h

struct EngineState {
  // The prepared table, built by the first verdict after the table changed
  // (PhraseTableVersion, LearnedPhrasesVersion); a running verdict holds its
  // own reference to it.
  std::shared_ptr<const PreparedPhraseTable> prepared;
  // Watches every verdict of the folder scan (Clean Folder) when set, as
  // JudgeMail's observer; none by default. For tools and the window that
  // measure a scan; it changes no verdict.
  VerdictObserver* scan_observer = nullptr;
};

// s's engine state, made the first time it is asked for.
inline EngineState& EngineOf(AddinState& s) {
  if (!s.engine) s.engine = std::make_shared<EngineState>();
  return *static_cast<EngineState*>(s.engine.get());
}

}  // namespace qz

#endif  // QUENZIL_ENGINE_ENGINE_STATE_H_
