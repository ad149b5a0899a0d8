// IDNA on Linux: libidn2, opened on the first host name that needs it, so
// that a program that never meets one does not load it and the Unicode
// library it pulls in.
#include <dlfcn.h>
#include <idn2.h>

#include <cstdlib>
#include <mutex>

#include "web_url.h"

namespace favorites {
namespace {

struct Idn2 {
  decltype(&idn2_to_ascii_8z) to_ascii = nullptr;
  decltype(&idn2_strerror) error_text = nullptr;
  std::string problem;  // why it cannot be used
};

const Idn2& LoadIdn2() {
  static Idn2 library;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen("libidn2.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (handle != nullptr) {
      library.to_ascii =
          reinterpret_cast<decltype(&idn2_to_ascii_8z)>(dlsym(handle, "idn2_to_ascii_8z"));
      library.error_text =
          reinterpret_cast<decltype(&idn2_strerror)>(dlsym(handle, "idn2_strerror"));
    }
    if (library.to_ascii == nullptr || library.error_text == nullptr) {
      const char* why = dlerror();
      library.problem = std::string("libidn2 cannot be loaded: ") + (why ? why : "no such library");
      library.to_ascii = nullptr;
    }
  });
  return library;
}

}  // namespace

std::optional<std::string> HostToAscii(std::string_view host, std::string* problem) {
  const Idn2& idn2 = LoadIdn2();
  if (idn2.to_ascii == nullptr) {
    *problem = idn2.problem;
    return std::nullopt;
  }
  const std::string input(host);
  char* output = nullptr;
  const int rc = idn2.to_ascii(input.c_str(), &output, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  if (rc != IDN2_OK || output == nullptr) {
    *problem = idn2.error_text(rc);
    return std::nullopt;
  }
  std::string ascii(output);
  std::free(output);
  return ascii;
}

}  // namespace favorites
