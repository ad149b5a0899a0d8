// The HTML page writer and the Generate sequence.
#ifndef PINDREL_FAVORITES_HTML_WRITER_H_
#define PINDREL_FAVORITES_HTML_WRITER_H_

#include <string>
#include <string_view>
#include <vector>

#include "code_page.h"
#include "disk.h"
#include "output_file.h"
#include "scan_dir.h"
#include "text_file.h"

namespace favorites {

class LinkWalk;  // links.h

// Replaces &, <, > and " by their character references in one pass; every
// other byte stays as it is.
std::string EscapeHtml(std::string_view text);
// The same, appended to `*out`.
void AppendEscapedHtml(std::string_view text, std::string* out);

// The page's lines, without their CR LF. Inserted texts are escaped here.
// The page is always UTF-8, and says so, so that a browser reads it right
// also from a web server that names no character set.
inline constexpr std::string_view kPageHead1 =
    "<html><head><title>My Favorites</title>";
inline constexpr std::string_view kPageCharset =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
inline constexpr std::string_view kPageHead2 = "</head>";
inline constexpr std::string_view kPageTail = "</body></html>";
std::string HeadingHtml(std::string_view heading);
std::string LinkHtml(std::string_view link_text, std::string_view url);
// The same, appended to `*out`.
void AppendHeadingHtml(std::string_view heading, std::string* out);
void AppendLinkHtml(std::string_view link_text, std::string_view url,
                    std::string* out);

// Writes one page: head, folder headings and links, tail, each line ending
// in CR LF, through a 128-byte buffer (see TextFile). Names and URLs go in
// as UTF-8: bytes that are not UTF-8 are taken as characters of
// `code_page`. Holds the Generate flag by reference: true from the end of a
// successful OpenHTML() to the end of CloseHTML() or a failure, false
// otherwise.
class HtmlWriter : public PageSink {
 public:
  HtmlWriter(OutputSystem& system, bool& generate_mode,
             const AnsiCodePage& code_page = AnsiCodePage::Default())
      : out_(system), generate_mode_(generate_mode), code_page_(code_page) {}

  // Creates the file `html_file_name` ("" is standard output), writes the
  // three head lines and sets the flag. Throws EInOutError; when a head line
  // fails, the file is released first.
  void OpenHTML(const std::string& html_file_name);
  // Each writes its line. Throw EInOutError, leaving the file open.
  void WriteHeading(std::string_view heading) override;
  void WriteLink(std::string_view link_text, std::string_view url) override;
  // Writes the tail, closes the file and clears the flag. Throws
  // EInOutError, with the file released.
  void CloseHTML();
  // Closes the file without writing what is buffered and clears the flag;
  // never throws. What a failed sequence does on its way out.
  void Release() noexcept;

  bool& generate_mode() { return generate_mode_; }

 private:
  TextFile out_;
  bool& generate_mode_;
  const AnsiCodePage& code_page_;
  std::string line_, text_, url_;
};

// The Generate sequence: OpenHTML(), the walk of `fav_dir` into the page,
// CloseHTML(). An error at any step ends it there and goes on to the caller
// unchanged, after the file has been released and the flag cleared.
// `listing` is what the walk would write to if the flag were false.
// `dead_links` (may be null) decides what becomes of dead links.
void Generate(HtmlWriter& html_out, const std::string& html_file_name,
              const std::string& fav_dir, Disk& disk, ListingSink& listing,
              const DeadLinks* dead_links = nullptr);
// The same over several trees, merged and their links read by `walk` (see
// links.h); the roots' own links all stand under "Miscellaneous".
void Generate(HtmlWriter& html_out, const std::string& html_file_name,
              const std::vector<std::string>& roots, LinkWalk& walk,
              ListingSink& listing, const DeadLinks* dead_links = nullptr);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_HTML_WRITER_H_
