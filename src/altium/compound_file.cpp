/*
 * Wraps libgsf. open builds a memory input over the caller's bytes and an OLE infile on top of it.
 * FALSE tells libgsf not to free those bytes. Both objects are held by GObjectRef, so every return
 * path releases them. read_stream copies one named child stream into a string.
 */
#include "altium/compound_file.h"

namespace velk::altium {

Result<CompoundFile> CompoundFile::open(std::string_view bytes) {
  GObjectRef<GsfInput> input(
      gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                           static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!input) return Error("cannot open the bytes as input");
  GError* error = nullptr;
  GObjectRef<GsfInfile> root(gsf_infile_msole_new(input.get(), &error));
  if (!root) {
    // libgsf may fail without setting the GError, so a fixed text stands in. The message is copied
    // out before the error is freed.
    std::string description = error != nullptr && error->message != nullptr
                                  ? error->message
                                  : "unknown error";
    if (error != nullptr) g_error_free(error);
    return Error(std::move(description));
  }
  // Freed here too in case libgsf left an error set on success.
  if (error != nullptr) g_error_free(error);
  // The container size is stored for read_stream's length check.
  return CompoundFile(std::move(input), std::move(root), bytes.size());
}

std::optional<std::string> CompoundFile::read_stream(const char* storage,
                                                     const char* stream) const {
  GObjectRef<GsfInput> child(
      gsf_infile_child_by_vname(root_.get(), storage, stream, nullptr));
  if (!child) return std::nullopt;
  gsf_off_t size = gsf_input_size(child.get());
  // A stream cannot hold more bytes than its whole container; a directory
  // entry that claims more is damaged.
  if (size < 0 || static_cast<uint64_t>(size) > container_size_) {
    return std::nullopt;
  }
  std::string data(static_cast<size_t>(size), '\0');
  // A zero-size stream skips the read and gives an empty string, not nullopt.
  if (size > 0 &&
      gsf_input_read(child.get(), static_cast<size_t>(size),
                     reinterpret_cast<guint8*>(data.data())) == nullptr) {
    return std::nullopt;
  }
  return data;
}

}  // namespace velk::altium
