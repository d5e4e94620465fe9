// A first-in-first-out list of texts with a cap on both the number of
// entries and their total size. Pushing past either cap drops the oldest
// entries, so whatever clients post, the list holds a bounded amount.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

namespace velk {

template <typename T>
class BoundedList {
 public:
  BoundedList(size_t max_items, size_t max_bytes, size_t (*bytes_of)(const T&))
      : max_items_(max_items), max_bytes_(max_bytes), bytes_of_(bytes_of) {}

  // Appends `item`, then drops the oldest entries until both caps hold (the
  // newest entry itself is always kept).
  void push(T item) {
    bytes_ += bytes_of_(item);
    items_.push_back(std::move(item));
    while (items_.size() > 1 &&
           (items_.size() > max_items_ || bytes_ > max_bytes_)) {
      bytes_ -= bytes_of_(items_.front());
      items_.pop_front();
    }
  }

  // Removes and returns the oldest entry; false when empty.
  bool pop(T& out) {
    if (items_.empty()) return false;
    out = std::move(items_.front());
    items_.pop_front();
    bytes_ -= bytes_of_(out);
    return true;
  }

  // Moves every entry out, leaving the list empty.
  std::deque<T> take_all() {
    bytes_ = 0;
    return std::exchange(items_, {});
  }

  void clear() {
    items_.clear();
    bytes_ = 0;
  }

  const std::deque<T>& items() const { return items_; }

 private:
  size_t max_items_;
  size_t max_bytes_;
  size_t (*bytes_of_)(const T&);
  std::deque<T> items_;
  size_t bytes_ = 0;
};

}  // namespace velk
