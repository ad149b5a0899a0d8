/*
 * Builds the page's lines as escaped HTML and runs the sequence that opens the page, walks the
 * favorites into it and closes it. The append functions do the formatting, and both the
 * string-returning versions and the writer go through them. The writer converts text to UTF-8
 * before it is escaped, and each failure path releases the file before the exception travels on.
 */
#include "html_writer.h"

#include "link_walk.h"

namespace favorites {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedHtml(text, &out);
  return out;
}

void AppendEscapedHtml(std::string_view text, std::string* out) {
  size_t plain = 0;  // the start of the run that needs no reference
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view ref;
    switch (text[i]) {
      case '&': ref = "&amp;"; break;
      case '<': ref = "&lt;"; break;
      case '>': ref = "&gt;"; break;
      case '"': ref = "&quot;"; break;
      // Goes on with the for loop, not just past the switch, so the lines below run only for a
      // character that needs a reference.
      default: continue;
    }
    // For "a&b" this appends "a" and "&amp;" at i = 1 and sets plain to 2; the append after the
    // loop adds "b". Text without special characters is copied there in one piece.
    out->append(text.substr(plain, i - plain)).append(ref);
    plain = i + 1;
  }
  out->append(text.substr(plain));
}

void AppendHeadingHtml(std::string_view heading, std::string* out) {
  out->append("<p><font size=5><strong>");
  AppendEscapedHtml(heading, out);
  out->append("</strong></font></p>");
}

void AppendLinkHtml(std::string_view link_text, std::string_view url,
                    std::string* out) {
  out->append("<p><a href=\"");
  AppendEscapedHtml(url, out);
  out->append("\">");
  AppendEscapedHtml(link_text, out);
  out->append("</a></p>");
}

std::string HeadingHtml(std::string_view heading) {
  std::string line;
  AppendHeadingHtml(heading, &line);
  return line;
}

std::string LinkHtml(std::string_view link_text, std::string_view url) {
  std::string line;
  AppendLinkHtml(link_text, url, &line);
  return line;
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
  // Set last, so a failed create or head line never leaves the flag up.
  generate_mode_ = true;
}

// The lines are built in strings kept from line to line, so that a page
// costs no allocation per link.
void HtmlWriter::WriteHeading(std::string_view heading) {
  text_.clear();
  code_page_.AppendUtf8(heading, &text_);
  line_.clear();
  AppendHeadingHtml(text_, &line_);
  out_.WriteLine(line_);
}

void HtmlWriter::WriteLink(std::string_view link_text, std::string_view url) {
  text_.clear();
  code_page_.AppendUtf8(link_text, &text_);
  // The URL needs a buffer of its own because the converted link text must stay intact until both
  // go into the line.
  url_.clear();
  code_page_.AppendUtf8(url, &url_);
  line_.clear();
  AppendLinkHtml(text_, url_, &line_);
  out_.WriteLine(line_);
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
              const std::string& fav_dir, Disk& disk, ListingSink& listing,
              const DeadLinks* dead_links) {
  // Stands outside the try because OpenHTML releases the file itself when a head line fails.
  html_out.OpenHTML(html_file_name);
  try {
    // The flag is read here, after OpenHTML has set it; a context built earlier would carry false
    // and send the walk to the listing.
    ScanDir("", fav_dir, 0,
            ScanContext{disk, listing, html_out, html_out.generate_mode(),
                        dead_links});
    // If this throws, the file is released twice, once inside CloseHTML and once below, so Release
    // must bear a second call.
    html_out.CloseHTML();
  } catch (...) {
    html_out.Release();
    throw;
  }
}

void Generate(HtmlWriter& html_out, const std::string& html_file_name,
              const std::vector<std::string>& roots, LinkWalk& walk,
              ListingSink& listing, const DeadLinks* dead_links) {
  html_out.OpenHTML(html_file_name);
  try {
    // The output takes the walk's own disk, so that links are read by the same rules as the walk
    // that finds them.
    const std::unique_ptr<TreeVisitor> output = MakeScanOutput(
        ScanContext{walk.disk(), listing, html_out, html_out.generate_mode(),
                    dead_links});
    walk.Run(roots, *output);
    html_out.CloseHTML();
  } catch (...) {
    html_out.Release();
    throw;
  }
}

}  // namespace favorites
