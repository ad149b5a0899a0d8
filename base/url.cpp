#include "url.h"

#include "ascii.h"

namespace favorites {
namespace {

// Splits what follows "scheme:" (or a whole relative reference).
void SplitRest(std::string_view rest, UrlView* v) {
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    v->has_fragment = true;
    v->fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const size_t q = rest.find('?'); q != std::string_view::npos) {
    v->has_query = true;
    v->query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) == "//") {
    v->has_authority = true;
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    v->authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    std::string_view host_port = v->authority;
    if (const size_t at = host_port.rfind('@'); at != std::string_view::npos) {
      v->has_userinfo = true;
      v->userinfo = host_port.substr(0, at);
      host_port.remove_prefix(at + 1);
    }
    // "[v6]:port" keeps its brackets in the host.
    const size_t close = host_port.rfind(']');
    const size_t colon = host_port.rfind(':');
    if (colon != std::string_view::npos &&
        (close == std::string_view::npos || colon > close)) {
      v->port = host_port.substr(colon + 1);
      host_port = host_port.substr(0, colon);
    }
    v->host = host_port;
  }
  v->path = rest;
}

// Drops the last segment of `*output` and the "/" before it.
void DropLastSegment(std::string* output) {
  const size_t slash = output->rfind('/');
  output->resize(slash == std::string::npos ? 0 : slash);
}

UrlParts PartsOf(const UrlView& v) {
  UrlParts p;
  p.scheme = AsciiLowered(v.scheme);
  p.has_authority = v.has_authority;
  p.userinfo = v.userinfo;
  p.host = AsciiLowered(v.host);
  p.port = v.port;
  p.path = v.path;
  p.has_query = v.has_query;
  p.query = v.query;
  p.has_fragment = v.has_fragment;
  p.fragment = v.fragment;
  return p;
}

}  // namespace

bool IsSchemeChar(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

size_t SchemeLength(std::string_view url) {
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == ':') return i > 0 ? i : std::string_view::npos;
    if (!IsSchemeChar(url[i], i == 0)) break;
  }
  return std::string_view::npos;
}

std::optional<UrlView> SplitUrl(std::string_view url) {
  const size_t colon = SchemeLength(url);
  if (colon == std::string_view::npos) return std::nullopt;
  UrlView v;
  v.scheme = url.substr(0, colon);
  SplitRest(url.substr(colon + 1), &v);
  return v;
}

UrlView SplitReference(std::string_view reference) {
  if (std::optional<UrlView> v = SplitUrl(reference)) return *v;
  UrlView v;
  SplitRest(reference, &v);
  return v;
}

// Read from left to right without copying the input, so that a long path
// costs no more than one pass.
std::string RemoveDotSegments(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      output.push_back('/');
      break;
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      DropLastSegment(&output);
    } else if (input == "/..") {
      DropLastSegment(&output);
      output.push_back('/');
      break;
    } else if (input == "." || input == "..") {
      break;
    } else {
      const size_t end = input.find('/', 1);
      const size_t length = end == std::string_view::npos ? input.size() : end;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

std::optional<UrlParts> ParseUrl(std::string_view url) {
  const std::optional<UrlView> v = SplitUrl(url);
  if (!v) return std::nullopt;
  return PartsOf(*v);
}

std::string JoinUrl(const UrlParts& p) {
  std::string out = p.scheme + ":";
  if (p.has_authority) {
    out += "//";
    if (!p.userinfo.empty()) out += p.userinfo + "@";
    out += p.host;
    if (!p.port.empty()) out += ":" + p.port;
  }
  out += p.path;
  if (p.has_query) out += "?" + p.query;
  if (p.has_fragment) out += "#" + p.fragment;
  return out;
}

std::string_view TrimSpacesAndControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

std::string BrowserScheme(std::string_view url) {
  // Browsers drop tabs and line breaks anywhere, and spaces and controls at
  // either end, before they read the scheme.
  std::string scheme;
  for (const char c : TrimSpacesAndControls(url)) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') return AsciiLowered(scheme);
    if (!IsSchemeChar(c, scheme.empty())) return {};
    scheme.push_back(c);
    if (scheme.size() > 10) return {};
  }
  return {};
}

bool IsScriptUrl(std::string_view url) {
  const std::string scheme = BrowserScheme(url);
  return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

bool IsWebLink(std::string_view url) {
  const std::string scheme = BrowserScheme(url);
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

std::string WithoutCredentialsOrFragment(std::string_view url) {
  const UrlView v = SplitReference(url);
  std::string out;
  out.reserve(url.size());
  if (!v.scheme.empty()) out.append(v.scheme).append(":");
  if (v.has_authority) {
    out.append("//").append(v.host);
    if (!v.port.empty()) out.append(":").append(v.port);
  }
  out.append(v.path);
  if (v.has_query) out.append("?").append(v.query);
  return out;
}

bool IsHttpUrl(std::string_view url) {
  const std::optional<UrlParts> p = ParseUrl(url);
  return p && (p->scheme == "http" || p->scheme == "https") &&
         p->has_authority && !p->host.empty();
}

std::string ResolveUrl(std::string_view base_url, std::string_view reference) {
  // A reference with a scheme stands alone.
  if (std::optional<UrlParts> r = ParseUrl(reference)) {
    r->path = RemoveDotSegments(r->path);
    return JoinUrl(*r);
  }
  std::optional<UrlParts> base = ParseUrl(base_url);
  if (!base) return std::string(reference);
  const UrlParts ref = PartsOf(SplitReference(reference));
  UrlParts t;
  t.scheme = base->scheme;
  if (ref.has_authority) {
    t.has_authority = true;
    t.userinfo = ref.userinfo;
    t.host = ref.host;
    t.port = ref.port;
    t.path = RemoveDotSegments(ref.path);
    t.has_query = ref.has_query;
    t.query = ref.query;
  } else {
    t.has_authority = base->has_authority;
    t.userinfo = base->userinfo;
    t.host = base->host;
    t.port = base->port;
    if (ref.path.empty()) {
      t.path = base->path;
      t.has_query = ref.has_query || base->has_query;
      t.query = ref.has_query ? ref.query : base->query;
    } else {
      if (ref.path.front() == '/') {
        t.path = RemoveDotSegments(ref.path);
      } else {
        std::string merged;
        if (base->has_authority && base->path.empty()) {
          merged = "/" + ref.path;
        } else {
          const size_t slash = base->path.rfind('/');
          merged = (slash == std::string::npos ? std::string()
                                                : base->path.substr(0, slash + 1)) +
                   ref.path;
        }
        t.path = RemoveDotSegments(merged);
      }
      t.has_query = ref.has_query;
      t.query = ref.query;
    }
  }
  // A redirect without a fragment keeps the one of the URL it came from
  // (RFC 9110 section 10.2.2).
  t.has_fragment = ref.has_fragment || base->has_fragment;
  t.fragment = ref.has_fragment ? ref.fragment : base->fragment;
  return JoinUrl(t);
}

}  // namespace favorites
