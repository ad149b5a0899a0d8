#include "url_compare.h"

#include "ascii.h"
#include "url.h"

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

// Drops the last segment of `*output` and the "/" before it.
void DropLastSegment(std::string* output) {
  const size_t slash = output->rfind('/');
  output->resize(slash == std::string::npos ? 0 : slash);
}

// RFC 3986's remove_dot_segments, read from left to right without copying
// the input, so that a long path costs no more than one pass.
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

}  // namespace

std::string UrlKey(std::string_view url, UrlMatch match) {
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

  std::string_view rest = url.substr(scheme_length + 1);
  std::string_view fragment, query;
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash);
    rest = rest.substr(0, hash);
  }
  if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question);
    rest = rest.substr(0, question);
  }

  std::string path;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t path_start = rest.find('/');
    std::string_view authority = rest.substr(0, path_start);
    const std::string_view raw_path =
        path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
    key.append("//");
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
      AppendPercentNormalized(authority.substr(0, at + 1), false, &key);
      authority.remove_prefix(at + 1);
    }
    // The port follows the last ":" outside an IP literal's brackets.
    std::string_view host = authority, port;
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos &&
        (bracket == std::string_view::npos || colon > bracket)) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    std::string host_key;
    AppendPercentNormalized(host, true, &host_key);
    if (loose && host_key.starts_with("www.") && host_key.size() > 4) {
      host_key.erase(0, 4);
    }
    key.append(host_key);
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    if (!port.empty() && port != port_default) key.append(":").append(port);
    std::string decoded;
    AppendPercentNormalized(raw_path, false, &decoded);
    path = RemoveDotSegments(decoded);
    if (path.empty()) path.push_back('/');
  } else {
    AppendPercentNormalized(rest, false, &path);
  }
  if (loose && !path.empty() && path.back() == '/') path.pop_back();
  key.append(path);
  AppendPercentNormalized(query, false, &key);
  if (!loose) AppendPercentNormalized(fragment, false, &key);
  return key;
}

}  // namespace favorites
