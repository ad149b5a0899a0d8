// The entry points of pindrel-http-curl.so: the libcurl client of
// http_client_curl.cpp behind the C symbols of http_client_module.h. Nothing
// else of the module is visible outside it.

#include <cstring>
#include <exception>
#include <type_traits>

#include "http_client_module.h"

#define PINDREL_EXPORT __attribute__((visibility("default")))

extern "C" {

PINDREL_EXPORT const char* pindrel_http_module_version() { return PINDREL_VERSION; }

PINDREL_EXPORT favorites::HttpClient* pindrel_make_http_client(
    const favorites::HttpSettings& settings, char* error, size_t error_size) {
  // A C function throws nothing: the reason crosses as text.
  try {
    return favorites::MakeHttpClient(settings).release();
  } catch (const std::exception& e) {
    if (error_size > 0) {
      std::strncpy(error, e.what(), error_size - 1);
      error[error_size - 1] = '\0';
    }
  }
  return nullptr;
}

}  // extern "C"

// The declarations must match the types the loader looks them up as.
static_assert(std::is_same_v<decltype(pindrel_http_module_version), PindrelHttpModuleVersion>);
static_assert(std::is_same_v<decltype(pindrel_make_http_client), PindrelMakeHttpClient>);
