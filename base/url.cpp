#include "url.h"

#include "ascii.h"

namespace favorites {
namespace {

// Splits what follows "scheme:" (or a whole relative reference).
void SplitRest(std::string_view rest, UrlParts* p) {
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    p->has_fragment = true;
    p->fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const size_t q = rest.find('?'); q != std::string_view::npos) {
    p->has_query = true;
    p->query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) == "//") {
    p->has_authority = true;
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
      p->userinfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
    }
    // "[v6]:port" keeps its brackets in the host.
    const size_t close = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos &&
        (close == std::string_view::npos || colon > close)) {
      p->port = authority.substr(colon + 1);
      authority = authority.substr(0, colon);
    }
    p->host = AsciiLowered(authority);
  }
  p->path = rest;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.substr(0, 3) == "../") {
      in.remove_prefix(3);
    } else if (in.substr(0, 2) == "./") {
      in.remove_prefix(2);
    } else if (in.substr(0, 3) == "/./") {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.substr(0, 4) == "/../" || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const size_t last = out.rfind('/');
      out.resize(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const size_t next = in.find('/', 1);
      out.append(in.substr(0, next));
      in = next == std::string_view::npos ? std::string_view() : in.substr(next);
    }
  }
  return out;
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

std::optional<UrlParts> ParseUrl(std::string_view url) {
  const size_t colon = SchemeLength(url);
  if (colon == std::string_view::npos) return std::nullopt;
  UrlParts p;
  p.scheme = AsciiLowered(url.substr(0, colon));
  SplitRest(url.substr(colon + 1), &p);
  return p;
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
  UrlParts ref;
  SplitRest(reference, &ref);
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
