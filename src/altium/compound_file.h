// CompoundFile: an OLE compound file (the container of Altium .PcbDoc
// boards) opened over bytes held in memory, with whole-stream reads by path.
// The bytes are not copied and must outlive the CompoundFile; libgsf walks
// the sectors and the directory.
#pragma once

#include <gsf/gsf.h>

#include <optional>
#include <string>
#include <string_view>

#include "altium/gobject_ref.h"
#include "util/result.h"

namespace velk::altium {

class CompoundFile {
 public:
  // Opens `bytes` as a compound file. The error is libgsf's description of
  // why the bytes were rejected.
  static Result<CompoundFile> open(std::string_view bytes);

  // The whole content of the stream `storage`/`stream` ("Pads6", "Data"), in
  // one buffer; nullopt when there is no such stream or it cannot be read.
  std::optional<std::string> read_stream(const char* storage,
                                         const char* stream) const;

 private:
  CompoundFile(GObjectRef<GsfInput> input, GObjectRef<GsfInfile> root,
               uint64_t container_size)
      : input_(std::move(input)),
        root_(std::move(root)),
        container_size_(container_size) {}

  GObjectRef<GsfInput> input_;
  GObjectRef<GsfInfile> root_;
  uint64_t container_size_;
};

}  // namespace velk::altium
