// Writes a heading and a link made of arbitrary texts through the page
// writer into memory, then reads the page back. Checks that the file grows in
// whole 128-byte blocks, that the page is well-formed UTF-8 (as iconv judges
// it), that no inserted text leaves a bare <, >, " or an & that starts none
// of the four references, and that unescaping each line's texts gives the
// inputs back, converted to UTF-8 where they were not.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "html_writer.h"
#include "strict_utf8.h"

namespace {

class MemoryFile : public favorites::OutputFile {
 public:
  explicit MemoryFile(std::vector<std::string>* writes) : writes_(writes) {}
  favorites::IoStatus Write(std::string_view data) override {
    writes_->emplace_back(data);
    return {};
  }
  favorites::IoStatus Close() override { return {}; }
  bool IsCharDevice() const override { return false; }

 private:
  std::vector<std::string>* writes_;
};

class MemoryOutput : public favorites::OutputSystem {
 public:
  std::unique_ptr<favorites::OutputFile> Create(const std::string&, favorites::IoStatus*) override {
    return std::make_unique<MemoryFile>(&writes);
  }
  std::vector<std::string> writes;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Undoes the escaping of an inserted text, checking it on the way.
std::string Unescape(std::string_view s) {
  static const struct { std::string_view ref; char c; } kRefs[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    Check(s[i] != '<' && s[i] != '>' && s[i] != '"');
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    bool known = false;
    for (const auto& r : kRefs) {
      if (s.substr(i, r.ref.size()) == r.ref) {
        out += r.c;
        i += r.ref.size();
        known = true;
        break;
      }
    }
    Check(known);
  }
  return out;
}

std::string_view Between(std::string_view line, std::string_view head,
                         std::string_view tail) {
  Check(line.substr(0, head.size()) == head);
  Check(line.size() >= head.size() + tail.size());
  Check(line.substr(line.size() - tail.size()) == tail);
  return line.substr(head.size(), line.size() - head.size() - tail.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte splits the rest into link text and URL; the URL doubles
  // as the heading.
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = rest.empty() ? 0 : data[0] % (rest.size() + 1);
  const std::string_view text = rest.substr(0, cut), url = rest.substr(cut);

  MemoryOutput output;
  bool generate_mode = false;
  favorites::HtmlWriter writer(output, generate_mode);
  writer.OpenHTML("page.htm");
  writer.WriteHeading(url);
  writer.WriteLink(text, url);
  writer.CloseHTML();

  std::string page;
  for (size_t i = 0; i < output.writes.size(); ++i) {
    Check(i + 1 == output.writes.size() ? output.writes[i].size() <= 128
                                        : output.writes[i].size() == 128);
    page += output.writes[i];
  }
  Check(StrictUtf8(page));
  std::vector<std::string_view> lines;
  std::string_view all(page);
  while (!all.empty()) {
    const size_t end = all.find("\r\n");
    Check(end != std::string_view::npos);
    lines.push_back(all.substr(0, end));
    all.remove_prefix(end + 2);
  }
  const favorites::AnsiCodePage& code_page = favorites::AnsiCodePage::Default();
  const std::string text_utf8 = code_page.ToUtf8(text);
  const std::string url_utf8 = code_page.ToUtf8(url);
  // Inserted texts hold no CR LF of their own only when the inputs have none.
  if (text_utf8.find("\r\n") != std::string::npos ||
      url_utf8.find("\r\n") != std::string::npos) {
    return 0;
  }
  Check(lines.size() == 6);
  Check(lines[0] == favorites::kPageHead1 && lines[1] == favorites::kPageCharset &&
        lines[2] == favorites::kPageHead2);
  Check(lines[5] == favorites::kPageTail);
  Check(Unescape(Between(lines[3], "<p><font size=5><strong>",
                         "</strong></font></p>")) == url_utf8);
  const std::string_view link = Between(lines[4], "<p><a href=\"", "</a></p>");
  const size_t gap = link.find("\">");  // an escaped text holds no quote
  Check(gap != std::string_view::npos);
  Check(Unescape(link.substr(0, gap)) == url_utf8);
  Check(Unescape(link.substr(gap + 2)) == text_utf8);
  return 0;
}
