#include "html_writer.h"

namespace favorites {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HeadingHtml(std::string_view heading) {
  return "<p><font size=5><strong>" + EscapeHtml(heading) +
         "</strong></font></p>";
}

std::string LinkHtml(std::string_view link_text, std::string_view url) {
  return "<p><a href=\"" + EscapeHtml(url) + "\">" + EscapeHtml(link_text) +
         "</a></p>";
}

void HtmlWriter::OpenHTML(const std::string& html_file_name) {
  out_.Rewrite(html_file_name);
  try {
    out_.WriteLine(kPageHead1);
    out_.WriteLine(kPageCharset);
    out_.WriteLine(kPageHead2);
  } catch (...) {
    out_.Release();
    throw;
  }
  generate_mode_ = true;
}

void HtmlWriter::WriteHeading(std::string_view heading) {
  out_.WriteLine(HeadingHtml(code_page_.ToUtf8(heading)));
}

void HtmlWriter::WriteLink(std::string_view link_text, std::string_view url) {
  out_.WriteLine(LinkHtml(code_page_.ToUtf8(link_text), code_page_.ToUtf8(url)));
}

void HtmlWriter::CloseHTML() {
  try {
    out_.WriteLine(kPageTail);
    out_.Close();
  } catch (...) {
    Release();
    throw;
  }
  generate_mode_ = false;
}

void HtmlWriter::Release() noexcept {
  out_.Release();
  generate_mode_ = false;
}

void Generate(HtmlWriter& html_out, const std::string& html_file_name,
              const std::string& fav_dir, Disk& disk, ListingSink& listing) {
  html_out.OpenHTML(html_file_name);
  try {
    ScanDir("", fav_dir, 0,
            ScanContext{disk, listing, html_out, html_out.generate_mode()});
    html_out.CloseHTML();
  } catch (...) {
    html_out.Release();
    throw;
  }
}

}  // namespace favorites
