/*
 * Holds the shared state behind the routes, each part under its own mutex. The shown board is an
 * immutable ShownBoard swapped by pointer. Toasts, commands and queued evaluations live in
 * BoundedLists, and results live in an ordered map keyed by id with a running byte count. The
 * console exists only after reset_for_start, so lines appended before then are discarded and
 * console_lines returns none.
 */
#include "server/server_state.h"

#include "util/text_format.h"

namespace velk {
namespace {

size_t text_bytes(const std::string& s) { return s.size(); }
size_t eval_bytes(const EvalEntry& e) { return e.code.size(); }

}  // namespace

// Each list measures entries by string length; an evaluation counts only the size of its code.
ServerState::ServerState()
    : toasts_(kMaxToasts, kMaxToastBytes, text_bytes),
      commands_(kMaxCommands, kMaxCommandBytes, text_bytes),
      eval_queue_(kMaxQueuedEvals, kMaxQueuedEvalBytes, eval_bytes) {}

// Only results and the console are reset; the board, toasts, commands and queued evaluations carry
// over to the next run.
void ServerState::reset_for_start() {
  {
    std::lock_guard<std::mutex> lock(results_mu_);
    eval_results_.clear();
    eval_result_bytes_ = 0;
  }
  std::lock_guard<std::mutex> lock(console_mu_);
  console_.emplace(kMaxConsoleLines, kMaxConsoleBytes, text_bytes);
}

std::string state_json(const BoardSnapshot& snapshot) {
  std::string out;
  // The svg gets one-eighth extra room for the escapes that append_json_string adds; more escaping
  // than that just grows the string past the reservation.
  out.reserve(snapshot.svg.size() + snapshot.svg.size() / 8 +
              snapshot.meta.size() + snapshot.name.size() + 64);
  out += "{\"name\":";
  append_json_string(out, snapshot.name);
  out += ",\"svg\":";
  append_json_string(out, snapshot.svg);
  out += ",\"meta\":";
  // An empty meta is written as {} so the result stays valid JSON.
  out += snapshot.meta.empty() ? std::string_view("{}")
                               : std::string_view(snapshot.meta);
  out += '}';
  return out;
}

void ServerState::set_board(BoardSnapshot snapshot) {
  auto shown = std::make_shared<ShownBoard>();
  // The JSON is built before the lock is taken, so readers of board() wait only for the pointer
  // swap.
  shown->state_json = state_json(snapshot);
  shown->snapshot = std::move(snapshot);
  std::shared_ptr<const ShownBoard> previous;
  {
    std::lock_guard<std::mutex> lock(board_mu_);
    previous = std::exchange(board_, std::move(shown));
  }
  // `previous` is released here, outside the lock.
}

std::shared_ptr<const ShownBoard> ServerState::board() const {
  std::lock_guard<std::mutex> lock(board_mu_);
  return board_;
}

void ServerState::push_toast(std::string json) {
  std::lock_guard<std::mutex> lock(toasts_mu_);
  toasts_.push(std::move(json));
}

void ServerState::push_command(std::string json) {
  std::lock_guard<std::mutex> lock(commands_mu_);
  commands_.push(std::move(json));
}

std::deque<std::string> ServerState::take_toasts() {
  std::lock_guard<std::mutex> lock(toasts_mu_);
  return toasts_.take_all();
}

std::deque<std::string> ServerState::take_commands() {
  std::lock_guard<std::mutex> lock(commands_mu_);
  return commands_.take_all();
}

void ServerState::queue_eval(EvalEntry entry) {
  std::lock_guard<std::mutex> lock(evals_mu_);
  eval_queue_.push(std::move(entry));
}

std::optional<EvalEntry> ServerState::pop_eval() {
  std::lock_guard<std::mutex> lock(evals_mu_);
  EvalEntry entry;
  if (!eval_queue_.pop(entry)) return std::nullopt;
  return entry;
}

void ServerState::set_eval_result(uint64_t id, std::string json) {
  std::lock_guard<std::mutex> lock(results_mu_);
  auto [it, inserted] = eval_results_.try_emplace(id);
  // A repeated id replaces its result: the old size (zero for a new entry) is subtracted before
  // the new size is added.
  eval_result_bytes_ -= it->second.size();
  eval_result_bytes_ += json.size();
  it->second = std::move(json);
  // Past a cap the results of the oldest evaluations (smallest ids) go first,
  // never the one just stored.
  while (eval_results_.size() > 1 &&
         (eval_results_.size() > kMaxEvalResults ||
          eval_result_bytes_ > kMaxEvalResultBytes)) {
    // The map is ordered, so begin() is the smallest id. With more than one entry, a next element
    // exists when the smallest is the one just stored.
    auto oldest = eval_results_.begin();
    if (oldest->first == id) oldest = std::next(oldest);
    eval_result_bytes_ -= oldest->second.size();
    eval_results_.erase(oldest);
  }
}

std::optional<std::string> ServerState::eval_result(uint64_t id) const {
  std::lock_guard<std::mutex> lock(results_mu_);
  auto it = eval_results_.find(id);
  if (it == eval_results_.end()) return std::nullopt;
  return it->second;
}

void ServerState::append_console(std::string line) {
  std::lock_guard<std::mutex> lock(console_mu_);
  if (console_) console_->push(std::move(line));
}

std::deque<std::string> ServerState::console_lines() const {
  std::lock_guard<std::mutex> lock(console_mu_);
  if (!console_) return {};
  // Returns a copy, so the caller reads the lines after the lock is released.
  return console_->items();
}

ServerState& server_state() {
  static ServerState* state = new ServerState();
  return *state;
}

}  // namespace velk
