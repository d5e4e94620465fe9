// Hand-made .PcbDoc streams and compound files for the importer tests: byte
// payloads with fields at chosen offsets, the three record framings, and a
// compound file written with libgsf's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk::altium::testing {

// Internal units (1/10000 mil) of a length in millimetres, rounded.
int32_t units(double mm);

// A zero-filled payload of `size` bytes with little-endian fields poked in.
class Payload {
 public:
  explicit Payload(size_t size) : bytes_(size, '\0') {}
  Payload& u8(size_t offset, uint8_t v);
  Payload& u16(size_t offset, uint16_t v);
  Payload& u32(size_t offset, uint32_t v);
  Payload& i32(size_t offset, int32_t v);
  Payload& f64(size_t offset, double v);
  Payload& text(size_t offset, std::string_view v);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::string le_u32(uint32_t v);

// One binary record: type byte, u32 length, payload.
std::string binary_record(std::string_view payload, uint8_t type = 1);
// One property-text record: u32 length, text.
std::string property_record(std::string_view text);
// One pad-stream record: type byte, then each subrecord as u32 length + bytes.
std::string pad_stream_record(uint8_t type,
                              const std::vector<std::string>& subrecords);

// Payloads of the fixed-layout primitives, lengths in millimetres (y as
// stored, that is y-up).
std::string track_payload(uint8_t layer, uint16_t net, double x1, double y1,
                          double x2, double y2, double width, size_t size = 33);
std::string arc_payload(uint8_t layer, uint16_t net, double cx, double cy,
                        double r, double start, double end, double width);
std::string via_payload(uint16_t net, double x, double y, double diameter,
                        double hole);
std::string fill_payload(uint8_t layer, uint16_t net, double x1, double y1,
                         double x2, double y2);
// A region with `property_text` embedded and the vertices (internal units).
std::string region_payload(uint8_t layer, uint16_t polygon,
                           std::string_view property_text,
                           const std::vector<std::pair<double, double>>& xy);

struct PadSpec {
  std::string name = "1";
  uint8_t layer = 1;
  uint16_t net = 0xFFFF;
  uint16_t component = 0xFFFF;
  double x = 0, y = 0, size_x = 1, size_y = 1, hole = 0;
  uint8_t shape = 2;
  double rotation = 0;
  size_t geometry_size = 60;
};
// A type-2 pad-stream record.
std::string pad_record(const PadSpec& pad);

// A compound file holding each (storage, content) as "<storage>/Data".
std::string compound_file(
    const std::vector<std::pair<std::string, std::string>>& streams);

}  // namespace velk::altium::testing
