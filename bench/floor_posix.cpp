// The least work a walk of a favorites tree can do, as a yardstick: read
// every folder once, open, read and close every *.url file, and write
// BYTES bytes of output through a 64 KiB buffer (or one of BLOCK bytes),
// spread over the FILES files it expects to meet.
//
//   pindrel-floor DIR OUT BYTES FILES [BLOCK]

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char g_in[65536];
char g_out[65536];
size_t g_out_size = sizeof g_out;
size_t g_out_used = 0;
int g_out_fd = -1;

void Put(const char* data, size_t n) {
  while (n > 0) {
    const size_t k = std::min(n, g_out_size - g_out_used);
    std::memcpy(g_out + g_out_used, data, k);
    g_out_used += k;
    data += k;
    n -= k;
    if (g_out_used == g_out_size) {
      if (write(g_out_fd, g_out, g_out_used) < 0) std::exit(1);
      g_out_used = 0;
    }
  }
}

void Walk(const std::string& dir, size_t per_file) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const size_t len = std::strlen(e->d_name);
    if (e->d_name[0] == '.') continue;
    const std::string path = dir + "/" + e->d_name;
    if (e->d_type == DT_DIR) {
      Walk(path, per_file);
    } else if (len > 4 && strcasecmp(e->d_name + len - 4, ".url") == 0) {
      const int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0) continue;
      const ssize_t n = read(fd, g_in, sizeof g_in);
      close(fd);
      for (size_t left = per_file; left > 0;) {
        const size_t k = std::min(left, n > 0 ? static_cast<size_t>(n) : 1);
        Put(g_in, k);
        left -= k;
      }
    }
  }
  closedir(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return 2;
  if (argc == 6) {
    g_out_size = std::strtoull(argv[5], nullptr, 10);
    if (g_out_size == 0 || g_out_size > sizeof g_out) return 2;
  }
  g_out_fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (g_out_fd < 0) return 1;
  const size_t bytes = std::strtoull(argv[3], nullptr, 10);
  const size_t files = std::strtoull(argv[4], nullptr, 10);
  const size_t per_file = files ? bytes / files : 0;
  Walk(argv[1], per_file);
  std::memset(g_in, 'x', sizeof g_in);
  for (size_t left = bytes - per_file * files; left > 0;) {
    const size_t k = std::min(left, sizeof g_in);
    Put(g_in, k);
    left -= k;
  }
  if (write(g_out_fd, g_out, g_out_used) < 0) return 1;
  return close(g_out_fd) == 0 ? 0 : 1;
}
