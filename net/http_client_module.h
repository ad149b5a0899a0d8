// The boundary between a program and the HTTP client module it loads on
// first use (pindrel-http-curl.so, see http_client_loader_posix.cpp): two C
// symbols, so that a program that never checks a link never loads libcurl
// and what it pulls in. Program and module come from one build; the version
// keeps a module of another build from being used.
#ifndef PINDREL_NET_HTTP_CLIENT_MODULE_H_
#define PINDREL_NET_HTTP_CLIENT_MODULE_H_

#include <cstddef>

#include "http_client.h"

// The module's file name, and the names of its two symbols.
#define PINDREL_HTTP_MODULE_FILE "pindrel-http-curl.so"
#define PINDREL_HTTP_MODULE_VERSION_SYMBOL "pindrel_http_module_version"
#define PINDREL_HTTP_MODULE_FACTORY_SYMBOL "pindrel_make_http_client"

extern "C" {

// The Pindrel version the module was built as, as "0.1.0".
using PindrelHttpModuleVersion = const char*();

// Makes the module's client with `settings`, as MakeHttpClient does; the
// caller owns it and may delete it. On failure returns null and writes the
// reason, cut to `error_size` bytes with its final NUL, into `error`. Never
// throws. Any thread may call it; the client serves the caller's thread.
using PindrelMakeHttpClient = favorites::HttpClient*(
    const favorites::HttpSettings& settings, char* error, size_t error_size);

}  // extern "C"

#endif  // PINDREL_NET_HTTP_CLIENT_MODULE_H_
