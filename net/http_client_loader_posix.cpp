// MakeHttpClient for programs that reach the network only to check links:
// the libcurl client lives in a module, opened on the first call, so that
// every other command starts without libcurl and the ~35 libraries it
// loads (TLS, Kerberos, LDAP...). The module is looked for beside the
// program (the build tree) and then in the folder it is installed in.

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "http_client.h"
#include "http_client_module.h"

namespace favorites {
namespace {

// The folder of the running program, with a final '/', or "" when the
// system does not tell.
std::string ProgramFolder() {
  std::vector<char> path(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return "";
    if (static_cast<size_t>(n) < path.size()) {
      const std::string program(path.data(), static_cast<size_t>(n));
      return program.substr(0, program.rfind('/') + 1);
    }
    path.resize(path.size() * 2);
  }
}

// Where the module may be, most likely first.
std::vector<std::string> ModuleCandidates() {
  const std::string folder = ProgramFolder();
  return {folder + PINDREL_HTTP_MODULE_FILE,
          folder + PINDREL_HTTP_MODULE_INSTALL_DIR "/" PINDREL_HTTP_MODULE_FILE};
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Opens the module and finds its factory. Throws std::runtime_error naming
// the file and the loader's reason when it cannot. The module stays loaded
// until the program ends: its clients may live as long.
PindrelMakeHttpClient* LoadFactory() {
  const std::vector<std::string> candidates = ModuleCandidates();
  std::string path;
  for (const std::string& candidate : candidates) {
    if (Exists(candidate)) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    throw std::runtime_error("cannot check links: the HTTP module is missing: neither " +
                             candidates[0] + " nor " + candidates[1] + " exists");
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    throw std::runtime_error("cannot load the HTTP module " + path + ": " + dlerror());
  }
  const auto find = [&](const char* name) {
    void* symbol = dlsym(module, name);
    if (symbol == nullptr) {
      throw std::runtime_error("the HTTP module " + path + " lacks " + name +
                               ": " + dlerror());
    }
    return symbol;
  };
  const auto version = reinterpret_cast<PindrelHttpModuleVersion*>(
      find(PINDREL_HTTP_MODULE_VERSION_SYMBOL));
  if (std::strcmp(version(), PINDREL_VERSION) != 0) {
    throw std::runtime_error("the HTTP module " + path + " is of Pindrel " +
                             version() + ", not of this Pindrel " PINDREL_VERSION);
  }
  return reinterpret_cast<PindrelMakeHttpClient*>(
      find(PINDREL_HTTP_MODULE_FACTORY_SYMBOL));
}

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(const HttpSettings& settings) {
  // Loaded once, by whichever thread asks first; a failure is told to
  // every caller.
  static std::once_flag once;
  static PindrelMakeHttpClient* factory = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    try {
      factory = LoadFactory();
    } catch (const std::runtime_error& e) {
      failure = e.what();
    }
  });
  if (factory == nullptr) throw std::runtime_error(failure);
  char error[512] = "";
  HttpClient* client = factory(settings, error, sizeof error);
  if (client == nullptr) throw std::runtime_error(error);
  return std::unique_ptr<HttpClient>(client);
}

}  // namespace favorites
