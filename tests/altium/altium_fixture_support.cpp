/*
 * Builds the byte fixtures that the Altium importer tests feed in. Payload zero-fills a buffer and
 * pokes little-endian fields at fixed offsets, and each primitive builder fills in its field
 * layout in millimetres converted by units. The framing helpers wrap payloads as binary,
 * property-text or pad-stream records. compound_file then packs those streams into an OLE compound
 * file in memory using libgsf's writer.
 */
#include <gsf/gsf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "altium/gobject_ref.h"
#include "altium_fixtures.h"

namespace velk::altium::testing {

// One internal unit is 2.54e-6 mm, so 1 mm gives 393700.79, which rounds to 393701.
int32_t units(double mm) {
  return static_cast<int32_t>(std::lround(mm / 2.54e-6));
}

namespace {

// The value's bits are copied into a uint64_t and written one byte at a time from the lowest, so
// the output is little-endian on any host; T must be at most 8 bytes. A write past the end throws
// instead of growing the buffer.
template <typename T>
void poke(std::string& bytes, size_t offset, T value) {
  if (offset + sizeof(T) > bytes.size()) throw std::out_of_range("poke");
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) {
    bytes[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  }
}

}  // namespace

// The comma operator runs poke and then returns *this, which lets the setters chain.
Payload& Payload::u8(size_t o, uint8_t v) { return poke(bytes_, o, v), *this; }
Payload& Payload::u16(size_t o, uint16_t v) {
  return poke(bytes_, o, v), *this;
}
Payload& Payload::u32(size_t o, uint32_t v) {
  return poke(bytes_, o, v), *this;
}
Payload& Payload::i32(size_t o, int32_t v) { return poke(bytes_, o, v), *this; }
Payload& Payload::f64(size_t o, double v) { return poke(bytes_, o, v), *this; }
// Overwrites bytes in place, so the payload size never changes.
Payload& Payload::text(size_t o, std::string_view v) {
  if (o + v.size() > bytes_.size()) throw std::out_of_range("text");
  bytes_.replace(o, v.size(), v);
  return *this;
}

std::string le_u32(uint32_t v) {
  std::string out(4, '\0');
  poke(out, 0, v);
  return out;
}

std::string binary_record(std::string_view payload, uint8_t type) {
  std::string out(1, static_cast<char>(type));
  out += le_u32(static_cast<uint32_t>(payload.size()));
  out += payload;
  return out;
}

std::string property_record(std::string_view text) {
  return le_u32(static_cast<uint32_t>(text.size())) + std::string(text);
}

std::string pad_stream_record(uint8_t type,
                              const std::vector<std::string>& subrecords) {
  std::string out(1, static_cast<char>(type));
  for (const std::string& s : subrecords) {
    out += le_u32(static_cast<uint32_t>(s.size()));
    out += s;
  }
  return out;
}

// The buffer is at least 33 bytes so the width field at 29..32 fits. It is then cut or zero-padded
// to `size`, so a smaller size drops trailing fields.
std::string track_payload(uint8_t layer, uint16_t net, double x1, double y1,
                          double x2, double y2, double width, size_t size) {
  std::string bytes = Payload(std::max<size_t>(size, 33))
                          .u8(0, layer)
                          .u16(3, net)
                          .i32(13, units(x1))
                          .i32(17, units(y1))
                          .i32(21, units(x2))
                          .i32(25, units(y2))
                          .i32(29, units(width))
                          .bytes();
  bytes.resize(size);
  return bytes;
}

std::string arc_payload(uint8_t layer, uint16_t net, double cx, double cy,
                        double r, double start, double end, double width) {
  return Payload(45)
      .u8(0, layer)
      .u16(3, net)
      .i32(13, units(cx))
      .i32(17, units(cy))
      .i32(21, units(r))
      .f64(25, start)
      .f64(33, end)
      .i32(41, units(width))
      .bytes();
}

std::string via_payload(uint16_t net, double x, double y, double diameter,
                        double hole) {
  return Payload(29)
      .u16(3, net)
      .i32(13, units(x))
      .i32(17, units(y))
      .i32(21, units(diameter))
      .i32(25, units(hole))
      .bytes();
}

std::string fill_payload(uint8_t layer, uint16_t net, double x1, double y1,
                         double x2, double y2) {
  return Payload(29)
      .u8(0, layer)
      .u16(3, net)
      .i32(13, units(x1))
      .i32(17, units(y1))
      .i32(21, units(x2))
      .i32(25, units(y2))
      .bytes();
}

// Layout: property length at 18, text at 22, vertex count at 22+l, then 16 bytes per vertex. With
// empty text and two vertices it is 58 bytes, with doubles at 26, 34, 42 and 50.
std::string region_payload(uint8_t layer, uint16_t polygon,
                           std::string_view property_text,
                           const std::vector<std::pair<double, double>>& xy) {
  size_t l = property_text.size();
  Payload p(26 + l + 16 * xy.size());
  p.u8(0, layer).u16(5, polygon).u32(18, static_cast<uint32_t>(l));
  p.text(22, property_text).u32(22 + l, static_cast<uint32_t>(xy.size()));
  for (size_t k = 0; k < xy.size(); ++k) {
    p.f64(26 + l + 16 * k, xy[k].first).f64(34 + l + 16 * k, xy[k].second);
  }
  return p.bytes();
}

std::string pad_record(const PadSpec& pad) {
  std::string name(1, static_cast<char>(pad.name.size()));
  name += pad.name;
  // geometry_size must be at least 49 for the hole field at 45; anything smaller throws
  // out_of_range.
  Payload geo(pad.geometry_size);
  geo.u8(0, pad.layer)
      .u16(3, pad.net)
      .u16(7, pad.component)
      .i32(13, units(pad.x))
      .i32(17, units(pad.y))
      .i32(21, units(pad.size_x))
      .i32(25, units(pad.size_y))
      .i32(45, units(pad.hole));
  // Shape is only written for sizes of 50 or more, and rotation (bytes 52..59) only for 60 or
  // more.
  if (pad.geometry_size > 49) geo.u8(49, pad.shape);
  if (pad.geometry_size >= 60) geo.f64(52, pad.rotation);
  // Six subrecords, with the name first and the geometry fifth; the others are empty.
  return pad_stream_record(2, {name, "", "", "", geo.bytes(), ""});
}

std::string compound_file(
    const std::vector<std::pair<std::string, std::string>>& streams) {
  gsf_init();
  GObjectRef<GsfOutput> sink(gsf_output_memory_new());
  {
    // The OLE writer lives in its own scope so that it is closed and released before the memory
    // sink's bytes are read.
    GObjectRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
    for (const auto& [storage, content] : streams) {
      GObjectRef<GsfOutput> dir(
          gsf_outfile_new_child(ole.get(), storage.c_str(), TRUE));
      GObjectRef<GsfOutput> data(
          gsf_outfile_new_child(GSF_OUTFILE(dir.get()), "Data", FALSE));
      gsf_output_write(data.get(), content.size(),
                       reinterpret_cast<const guint8*>(content.data()));
      gsf_output_close(data.get());
      gsf_output_close(dir.get());
    }
    // Closing the OLE outfile writes the directory that makes the children readable.
    gsf_output_close(GSF_OUTPUT(ole.get()));
  }
  const guint8* bytes =
      gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
  // The sink size is used as the length because the returned buffer is not NUL-terminated text.
  gsf_off_t size = gsf_output_size(sink.get());
  return std::string(reinterpret_cast<const char*>(bytes),
                     static_cast<size_t>(size));
}

}  // namespace velk::altium::testing
