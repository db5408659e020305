/*
 * Turns one verdict into readable text by listening to it rather than scoring anything again.
 * Explain hands a Recorder to JudgeMail, whose callbacks append lines to a shared stream in the
 * order the work is done. A phrase hit is held back until the next event shows whether it is a
 * subject phrase's second count, so every callback that can follow a hit flushes it before writing
 * its own line. The finished text is copied out after JudgeMail returns; if that call throws, the
 * partial account is lost with the recorder.
 */
#include "engine/verdict_explanation.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "engine/verdict_observer.h"
#include "store/categories.h"

namespace qz {

namespace {

// The shortest text that reads back as `value` in its own precision.
template <typename T>
std::string Shortest(T value) {
  char text[40];
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("?");
}

std::string Signed(float value) {
  const std::string text = ScoreForPeople(value);
  // The sign is taken from the rounded text, not the value: -0.001 becomes "0.00" and so shows as
  // "+0.00".
  return (text[0] == '-' ? "" : "+") + text;
}

std::string CategoryTitle(int16_t id) {
  std::optional<std::string_view> key = WeightKeyOf(id);
  if (key) return "category " + std::to_string(id) + " (" + std::string(*key) + ")";
  return "category " + std::to_string(id) + " (unweighted)";
}

std::string_view PartName(TextPart part) {
  switch (part) {
    case TextPart::kBody:
      return "body";
    case TextPart::kHtmlBody:
      return "HTML body";
    case TextPart::kSubject:
      return "subject";
  }
  return "?";
}

// Writes each event down as the verdict reports it.
class Recorder : public VerdictObserver {
 public:
  // Records from `first_learned` on (from 1) are learned phrases.
  explicit Recorder(int first_learned) : first_learned_(first_learned) {}

  std::ostringstream text;
  float total = 0.0f;
  bool total_seen = false;

  void OnSenderMatch(const SenderMatch& m) override {
    text << "  " << (m.list == SenderListKind::kBanned ? "banned" : "allowed") << " entry "
         << m.index << " \"" << m.entry << "\" matches the sender's "
         << (m.field == SenderField::kAddress ? "address" : "name") << " \"" << m.sender
         << "\": " << (m.points > 0 ? "+" : "") << m.points << "\n";
  }
  void OnSenderResult(int16_t result) override {
    text << "Sender check: " << (result > 0 ? "+" : "") << result
         << (result > 0   ? " (banned)"
             : result < 0 ? " (allowed)"
                          : " (on neither list)")
         << "\n";
  }
  void OnPhraseHit(const PhraseHit& hit) override {
    // The subject is searched twice in a row: the second hit of the same
    // record there is the first one counted again.
    if (pending_ && pending_->record == hit.record && pending_->where == hit.where &&
        hit.where == TextPart::kSubject && pending_times_ == 1) {
      pending_times_ = 2;
      return;
    }
    // Flushed before the heading, so that the previous hit stays under its own category, and
    // before pending_phrase_ is overwritten, since the held hit's phrase points into it.
    FlushHit();
    if (hit.category != category_) {
      category_ = hit.category;
      text << CategoryTitle(hit.category) << ":\n";
    }
    pending_ = hit;
    // The observer's view is valid only during this call, but the hit is written later, so the
    // text is copied and the view pointed at the copy.
    pending_phrase_ = std::string(hit.phrase);
    pending_->phrase = pending_phrase_;
    pending_times_ = 1;
  }
  void OnCategory(const CategoryResult& r) override {
    FlushHit();
    // A category without hits has no heading yet, so it gets one here.
    if (r.category != category_) text << CategoryTitle(r.category) << ":\n";
    category_ = -1;
    text << "  = " << ScoreForPeople(r.phrase_score);
    if (r.weight_factor) {
      text << " x " << Shortest(*r.weight_factor) << " (weight " << Shortest(*r.weight)
           << ") = " << ScoreForPeople(r.score);
    }
    if (r.failed) text << " (the search failed; scored 0)";
    text << "\n";
  }
  void OnEarlyStop(int16_t last_category, float running,
                   std::span<const int16_t> skipped) override {
    FlushHit();
    text << "Early stop after " << CategoryTitle(last_category) << ": the phrase scores reached "
         << ScoreForPeople(running) << ", 3 or more; not searched:";
    for (int16_t id : skipped) text << " " << id << " (" << WeightKeyOf(id).value_or("?") << ")";
    text << "\n";
  }
  void OnTotal(float value, bool junk) override {
    FlushHit();
    total = value;
    total_seen = true;
    // Two decimals can hide which side of the threshold the total is on: 2.999 prints as "3.00 <
    // 3.00: not junk", and the exact value after it settles the matter.
    text << "Total: " << ScoreForPeople(value) << (junk ? " >= " : " < ")
         << ScoreForPeople(kJunkThreshold) << (junk ? ": junk" : ": not junk") << " (exactly "
         << ScoreText(value) << ")\n";
  }

 private:
  // Writes the hit held back to see whether the subject's second count
  // follows it.
  void FlushHit() {
    if (!pending_) return;
    const PhraseHit& hit = *pending_;
    text << "  " << (hit.record >= first_learned_ ? "learned: " : "") << Signed(hit.score)
         << (pending_times_ == 2 ? " \u00d72" : "") << "  \"" << hit.phrase << "\" in the "
         << PartName(hit.where) << " (phrase " << hit.record << ", " << CategoryTitle(hit.category);
    if (hit.weight_factor) text << ", weight factor " << Shortest(*hit.weight_factor);
    text << ")\n";
    pending_.reset();
  }

  int first_learned_;
  int category_ = -1;  // the category whose hits are being listed
  std::optional<PhraseHit> pending_;
  std::string pending_phrase_;  // pending_->phrase points here
  int pending_times_ = 0;
};

}  // namespace

std::string ScoreText(float value) { return Shortest(value); }

std::string ScoreForPeople(float value) {
  char text[64];
  // Beyond a billion, two decimals would print dozens of digits nobody reads.
  const double number = static_cast<double>(value);
  std::snprintf(text, sizeof text, std::abs(number) < 1e9 ? "%.2f" : "%.2e", number);
  // A small negative such as -0.004 rounds to "-0.00"; the sign is dropped.
  return std::string_view(text) == "-0.00" ? "0.00" : text;
}

Explanation Explain(AddinState& s, host::Ref<host::MailItem> item) {
  // With 100 phrases of which 5 are learned, records from 96 on are marked; with none learned the
  // bound is 101, past the table. The counts are read before JudgeMail, because its yields can run
  // other events.
  Recorder recorder(s.PhraseCount - s.LearnedCount + 1);
  Explanation explanation;
  explanation.verdict = JudgeMail(s, item, &recorder);
  explanation.observed_total = recorder.total;
  explanation.total_seen = recorder.total_seen;
  explanation.text = recorder.text.str();
  return explanation;
}

}  // namespace qz
