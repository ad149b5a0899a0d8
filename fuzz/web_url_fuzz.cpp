// Makes a URL of arbitrary text as a browser does. Checks that what comes
// out is printable ASCII (a space only in an opaque path, "mailto:a b",
// as browsers keep it there), that its fragment mark stands
// where it says, and that it is a fixed point: made again, it stays the
// same, so that a result stored under it is found under it again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "web_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<favorites::WebUrl> web = favorites::MakeWebUrl(text);
  if (!web) return 0;
  for (const char c : web->url) {
    if (c < ' ' || c > '~') std::abort();
  }
  if (web->fragment != std::string::npos && web->url[web->fragment] != '#') std::abort();
  const std::string_view scheme = std::string_view(web->url).substr(0, web->url.find(':'));
  const bool special = scheme == "http" || scheme == "https" || scheme == "ftp" ||
                       scheme == "ws" || scheme == "wss";
  if (special && web->url.find(' ') != std::string::npos) std::abort();
  const std::optional<favorites::WebUrl> again = favorites::MakeWebUrl(web->url);
  if (!again || again->url != web->url || again->fragment != web->fragment) std::abort();
  return 0;
}
