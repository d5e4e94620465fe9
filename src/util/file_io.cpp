#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/large_buffer.h"

namespace velk {

std::string os_error_text(int err) {
  std::string text = std::strerror(err);
  text += " (os error ";
  text += std::to_string(err);
  text += ')';
  return text;
}

namespace {

// Closes a descriptor on scope exit.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::string> read_file(const std::string& path, size_t capacity_factor) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error(os_error_text(errno));
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error(os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return Error(os_error_text(EISDIR));
  std::string data;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    reserve_large(data, static_cast<size_t>(st.st_size) *
                            std::max<size_t>(capacity_factor, 1));
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(os_error_text(errno));
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

Result<void> write_file(const std::string& path, std::string_view data) {
  // An existing file is overwritten in place and then cut to the new length,
  // rather than truncated on open: truncating first frees every block of the
  // old content only for the writes to allocate them again, which on ext4
  // costs more than writing a large drawing does. The file ends up the same
  // either way, also when a write fails (it is cut after the bytes written).
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Error(os_error_text(errno));
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error(os_error_text(errno));
  // Devices and pipes have no length to cut.
  const bool regular = S_ISREG(st.st_mode);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int write_error = errno;
      if (regular && ::ftruncate(fd, static_cast<off_t>(done)) != 0) {
        // The write's error is the one reported.
      }
      return Error(os_error_text(write_error));
    }
    done += static_cast<size_t>(n);
  }
  if (regular && st.st_size != static_cast<off_t>(done) &&
      ::ftruncate(fd, static_cast<off_t>(done)) != 0) {
    return Error(os_error_text(errno));
  }
  closer.fd = -1;
  if (::close(fd) != 0) return Error(os_error_text(errno));
  return Ok{};
}

namespace {

size_t last_component_start(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the extension dot in the last component, or npos. A leading
// dot ("…/.kicad_pcb") does not start an extension.
size_t extension_dot(std::string_view path) {
  size_t start = last_component_start(path);
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= start)
    return std::string_view::npos;
  return dot;
}

}  // namespace

std::string replace_extension(std::string_view path, std::string_view ext) {
  size_t dot = extension_dot(path);
  std::string out(path.substr(0, dot));
  out += '.';
  out += ext;
  return out;
}

std::string file_stem(std::string_view path) {
  size_t start = last_component_start(path);
  size_t dot = extension_dot(path);
  if (dot == std::string_view::npos) return std::string(path.substr(start));
  return std::string(path.substr(start, dot - start));
}

}  // namespace velk
