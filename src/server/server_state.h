// The live server's process-wide state: the board being shown and the
// channels between agents and the browser (toasts, view commands, queued
// evaluations and their results, the mirrored browser console). Each member
// has its own lock, held only to copy a value in or out; no code holds two.
//
// Every channel is capped (see the limits below): past a cap the oldest
// entries are dropped, so a client that posts without end cannot make the
// server grow without end.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "server/bounded_list.h"

namespace velk {

// Caps of the state members (entries and total bytes of their texts).
inline constexpr size_t kMaxToasts = 1000;
inline constexpr size_t kMaxToastBytes = 16u << 20;
inline constexpr size_t kMaxCommands = 1000;
inline constexpr size_t kMaxCommandBytes = 16u << 20;
inline constexpr size_t kMaxQueuedEvals = 1000;
inline constexpr size_t kMaxQueuedEvalBytes = 64u << 20;
inline constexpr size_t kMaxEvalResults = 1000;
inline constexpr size_t kMaxEvalResultBytes = 64u << 20;
inline constexpr size_t kMaxConsoleLines = 500;
inline constexpr size_t kMaxConsoleBytes = 16u << 20;

// The board being shown.
struct BoardSnapshot {
  std::string name;
  std::string svg;
  std::string meta;    // compact metadata JSON; may be empty
  std::string source;  // the board text; empty for a posted ready SVG
};

// A snapshot together with its "/state" answer, built once per board.
struct ShownBoard {
  BoardSnapshot snapshot;
  std::string state_json;
};

struct EvalEntry {
  uint64_t id = 0;
  std::string code;
};

class ServerState {
 public:
  ServerState();

  // Server start: no evaluation results, console capture on and empty.
  void reset_for_start();

  // Replaces the board as a whole.
  void set_board(BoardSnapshot snapshot);
  std::shared_ptr<const ShownBoard> board() const;

  // Toasts and commands are kept as their compact JSON texts.
  void push_toast(std::string json);
  void push_command(std::string json);
  std::deque<std::string> take_toasts();
  std::deque<std::string> take_commands();

  uint64_t next_eval_id() { return next_eval_id_.fetch_add(1); }
  void queue_eval(EvalEntry entry);
  std::optional<EvalEntry> pop_eval();

  // Results are compact JSON texts.
  void set_eval_result(uint64_t id, std::string json);
  std::optional<std::string> eval_result(uint64_t id) const;

  void append_console(std::string line);
  std::deque<std::string> console_lines() const;

 private:
  mutable std::mutex board_mu_;
  std::shared_ptr<const ShownBoard> board_;

  std::mutex toasts_mu_;
  BoundedList<std::string> toasts_;
  std::mutex commands_mu_;
  BoundedList<std::string> commands_;
  std::mutex evals_mu_;
  BoundedList<EvalEntry> eval_queue_;
  std::atomic<uint64_t> next_eval_id_{1};

  mutable std::mutex results_mu_;
  std::map<uint64_t, std::string> eval_results_;
  size_t eval_result_bytes_ = 0;

  mutable std::mutex console_mu_;
  std::optional<BoundedList<std::string>> console_;  // absent: capture off
};

// The one instance of the process; never destroyed (background threads may
// still touch it while the process exits).
ServerState& server_state();

// The "/state" answer for a snapshot: {"name":N,"svg":S,"meta":M}, with M the
// metadata text verbatim or {} when it is empty.
std::string state_json(const BoardSnapshot& snapshot);

}  // namespace velk
