#include "url_compare.h"

#include "ascii.h"
#include "url.h"
#include "web_url.h"

namespace favorites {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }


int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Appends `text` with its percent-encodings normalized; with `lower`, ASCII
// letters outside them (and decoded ones) in lower case, as a host wants.
void AppendPercentNormalized(std::string_view text, bool lower, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const int high = c == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) {
      out->push_back(lower ? AsciiLower(c) : c);
      continue;
    }
    const char decoded = static_cast<char>(high * 16 + low);
    if (IsUnreserved(decoded)) {
      out->push_back(lower ? AsciiLower(decoded) : decoded);
    } else {
      out->push_back('%');
      out->push_back(AsciiUpper(text[i + 1]));
      out->push_back(AsciiUpper(text[i + 2]));
    }
    i += 2;
  }
}

std::string_view DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  if (scheme == "gopher") return "70";
  return {};
}

}  // namespace

std::string UrlKey(std::string_view text, UrlMatch match) {
  // Texts that a browser makes into one URL are one link: the host's case,
  // its international or ASCII form, a raw or an encoded space.
  const std::optional<WebUrl> web = MakeWebUrl(text);
  const std::string_view url = web ? std::string_view(web->url) : text;
  const bool loose = match == UrlMatch::kLoose;
  std::string key;
  key.reserve(url.size());
  const size_t scheme_length = SchemeLength(url);
  if (scheme_length == std::string_view::npos) {
    AppendPercentNormalized(url, false, &key);
    return key;
  }
  AppendPercentNormalized(url.substr(0, scheme_length), true, &key);
  // The port is the scheme's own, before "https" is taken loosely as "http".
  const std::string_view port_default = DefaultPort(key);
  if (loose && key == "https") key = "http";
  key.push_back(':');

  const std::optional<UrlView> v = SplitUrl(url);
  std::string path;
  if (v->has_authority) {
    key.append("//");
    if (v->has_userinfo) {
      AppendPercentNormalized(v->userinfo, false, &key);
      key.push_back('@');
    }
    std::string host_key;
    AppendPercentNormalized(v->host, true, &host_key);
    if (loose && host_key.starts_with("www.") && host_key.size() > 4) {
      host_key.erase(0, 4);
    }
    key.append(host_key);
    std::string_view port = v->port;
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    if (!port.empty() && port != port_default) key.append(":").append(port);
    std::string decoded;
    AppendPercentNormalized(v->path, false, &decoded);
    path = RemoveDotSegments(decoded);
    if (path.empty()) path.push_back('/');
  } else {
    AppendPercentNormalized(v->path, false, &path);
  }
  if (loose && !path.empty() && path.back() == '/') path.pop_back();
  key.append(path);
  if (v->has_query) {
    key.push_back('?');
    AppendPercentNormalized(v->query, false, &key);
  }
  if (!loose && v->has_fragment) {
    key.push_back('#');
    AppendPercentNormalized(v->fragment, false, &key);
  }
  return key;
}

}  // namespace favorites
