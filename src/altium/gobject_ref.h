// GObjectRef: owns one reference to a GObject (libgsf inputs, outputs and
// infiles) and drops it on destruction, so that every early return of the
// compound-file code releases what it opened.
#pragma once

#include <glib-object.h>

#include <utility>

namespace velk::altium {

template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller owns (nullptr allowed).
  explicit GObjectRef(T* object) : object_(object) {}
  ~GObjectRef() { reset(); }

  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  GObjectRef(GObjectRef&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  void reset() {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  T* object_ = nullptr;
};

}  // namespace velk::altium
