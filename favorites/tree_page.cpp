#include "tree_page.h"

#include <charconv>
#include <functional>
#include <optional>
#include <vector>

#include "ascii.h"
#include "html_writer.h"
#include "scan_dir.h"
#include "shortcut_link.h"
#include "shortcut_reader.h"
#include "text_file.h"
#include "unicode.h"
#include "url.h"

namespace favorites {
namespace {

// The page's style and script. The Content-Security-Policy of the page
// names each by its SHA-256, so that the page runs nothing else and loads
// nothing at all: a change to either needs its hash changed below (the
// page's tests say which; tests/tree_page/update_csp_hashes.py does it).
// The script holds no comment, as the page holds no "//" at all. A link
// matches when each typed word is in its name, its URL, or the name of a
// folder it stands in, so that a folder's name shows the folder whole. It marks
// matches with a class and changes only what changed; while the typed words
// only grow, it looks at the last matches alone; rows out of view are not
// laid out (content-visibility), so that a search of 100,000 links answers
// within a frame or a few.
constexpr std::string_view kStyle =
    R"css(:root{color-scheme:light dark;--bg:#fff;--fg:#1b1b1b;--muted:#5c5c5c;--link:#0b57d0;--visited:#7b1fa2;--tag:#8c1d18;--tag-bg:#fdecea}
@media (prefers-color-scheme:dark){:root{--bg:#161616;--fg:#e8e8e8;--muted:#a8a8a8;--link:#8ab4f8;--visited:#d7aefb;--tag:#f6c6c2;--tag-bg:#3d1f1c}}
body{margin:0 auto;max-width:60rem;padding:0 1rem 2rem;background:var(--bg);color:var(--fg);font:16px/1.45 system-ui,sans-serif}
h1{font-size:1.5rem;margin:0;padding-top:1rem}
.sum{margin:.2rem 0 .5rem;color:var(--muted)}
#find{position:sticky;top:0;z-index:1;background:var(--bg);padding:.5rem 0;display:flex;flex-wrap:wrap;gap:.5rem;align-items:center}
#q{font:inherit;flex:0 1 24rem;min-width:12rem;padding:.3rem .5rem;color:var(--fg);background:var(--bg);border:1px solid var(--muted);border-radius:4px}
#n{color:var(--muted)}
[hidden],.searching li:not(.hit){display:none!important}
ul{list-style:none;margin:0;padding:0 0 0 1.4rem}
.tree{padding:0}
li{margin:.15rem 0;overflow-wrap:anywhere;content-visibility:auto;contain-intrinsic-size:auto 1.5em}
summary{cursor:pointer;font-weight:600}
.n,.h{color:var(--muted);font-size:.85em;font-weight:400;margin-left:.4em}
a{color:var(--link)}
a:visited{color:var(--visited)}
.tag{font-size:.8em;padding:0 .35em;margin-left:.4em;border-radius:3px;color:var(--tag);background:var(--tag-bg)}
code{font-size:.85em;color:var(--muted);margin-left:.4em}
:focus-visible{outline:2px solid var(--link);outline-offset:2px}
@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--link:#000;--visited:#000;--tag:#000;--tag-bg:#fff}#find{display:none!important}body{max-width:none;font-size:11pt}details::details-content{content-visibility:visible;display:block}li{break-inside:avoid}.tag{border:1px solid #000}})css";

constexpr std::string_view kScript =
    R"js((function () {
  "use strict";
  const main = document.querySelector("main"), box = document.getElementById("q");
  const status = document.getElementById("n");
  let folders = null, parents, paths, items, texts, homes, matched, hits, saved = null;
  let last = null, lastWords = [];
  const fold = (s) => s.normalize("NFKD").replace(/\p{M}/gu, "").toLowerCase();
  function index() {
    folders = Array.from(main.getElementsByTagName("details"));
    const at = new Map(folders.map((d, i) => [d, i]));
    parents = folders.map((d) => at.get(d.parentElement.parentElement.parentElement) ?? -1);
    const names = fold(folders.map((d) => d.firstElementChild.firstChild?.nodeValue ?? "").join("\n")).split("\n");
    paths = [];
    names.forEach((n, f) => { paths.push(parents[f] >= 0 ? paths[parents[f]] + "\n" + n : n); });
    items = [];
    homes = [];
    const raw = [];
    for (const li of main.getElementsByTagName("li")) {
      const e = li.firstElementChild;
      if (e.tagName === "DETAILS") continue;
      items.push(li);
      homes.push(at.get(li.parentElement.parentElement));
      raw.push(e.textContent + " " + e.title);
    }
    texts = fold(raw.join("\n")).split("\n");
    matched = new Uint8Array(items.length);
    hits = new Int32Array(folders.length);
  }
  function search() {
    if (!folders) index();
    const words = fold(box.value).split(/\s+/).filter((w) => w), on = words.length > 0;
    let count = 0;
    if (on) {
      if (!saved) saved = folders.map((d) => d.open);
      const now = new Int32Array(folders.length), found = [];
      const narrower = last && lastWords.every((o) => words.some((w) => w.includes(o)));
      const inPath = words.map((w) => paths.map((p) => p.includes(w)));
      const check = (i) => {
        const t = texts[i], home = homes[i];
        let ok = 1;
        for (let k = 0; ok && k < words.length; k++) ok = inPath[k][home] || t.includes(words[k]) ? 1 : 0;
        if (ok) { found.push(i); now[homes[i]]++; }
        if (matched[i] !== ok) { matched[i] = ok; items[i].classList.toggle("hit", ok === 1); }
      };
      if (narrower) last.forEach(check);
      else for (let i = 0; i < items.length; i++) check(i);
      count = found.length;
      last = found;
      lastWords = words;
      for (let f = folders.length - 1; f >= 0; f--) if (parents[f] >= 0) now[parents[f]] += now[f];
      for (let f = 0; f < folders.length; f++) {
        if ((now[f] > 0) !== (hits[f] > 0)) folders[f].parentElement.classList.toggle("hit", now[f] > 0);
        if (now[f] > 0 && !folders[f].open) folders[f].open = true;
      }
      hits = now;
    } else {
      last = null;
      if (saved) folders.forEach((d, f) => { if (d.open !== saved[f]) d.open = saved[f]; });
      saved = null;
    }
    main.classList.toggle("searching", on);
    status.textContent = !on ? "" : count === 0 ? "No match" : count === 1 ? "1 match" : count + " matches";
  }
  box.addEventListener("input", search);
  box.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || !box.value) return;
    e.preventDefault();
    box.value = "";
    search();
  });
  let printed = null;
  addEventListener("beforeprint", () => { printed = Array.from(document.querySelectorAll("details"), (d) => { const o = d.open; d.open = true; return o; }); });
  addEventListener("afterprint", () => { if (printed) document.querySelectorAll("details").forEach((d, i) => { d.open = printed[i]; }); printed = null; });
  document.getElementById("find").hidden = false;
  (self.requestIdleCallback || setTimeout)(() => { if (!folders) index(); });
})();
)js";

// The hashes of kStyle and kScript, as a Content-Security-Policy names them.
constexpr std::string_view kStyleHash = "sha256-RolbAT7hocPQZ2EjUw6x0R7f8XEL2luYdfadivcD3e4=";
constexpr std::string_view kScriptHash = "sha256-u4+wW1gE+m+XWqvaqj73ICZ8y6YeQLF1Os87+OnyUSE=";

// Large blocks: the page is not one a user watches grow.
constexpr TextFile::Format kFormat = {64 * 1024, "\n"};

// The code point of the well-formed sequence of `length` bytes at `s[i]`.
char32_t Decode(std::string_view s, size_t i, size_t length) {
  const auto b = [&](size_t k) -> char32_t { return static_cast<unsigned char>(s[i + k]); };
  switch (length) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default:
      return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 |
             (b(3) & 0x3F);
  }
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsNoncharacter(char32_t c) {
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Calls `plain(run)` for each run of characters that the page may hold as
// they are, and `odd(bytes, code_point)` for each control character or
// noncharacter, and for each byte of ill-formed UTF-8 (code point 0xFFFD).
template <typename Plain, typename Odd>
void SplitOdd(std::string_view s, Plain plain, Odd odd) {
  size_t start = 0, i = 0;
  while (i < s.size()) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead >= 0x20 && lead < 0x7F) {
      ++i;
      continue;
    }
    const size_t well_formed = Utf8SequenceLength(s, i);
    const size_t length = well_formed == 0 ? 1 : well_formed;
    const char32_t c = well_formed == 0 ? 0xFFFD : Decode(s, i, length);
    if (well_formed == 0 || IsControl(c) || IsNoncharacter(c)) {
      plain(s.substr(start, i - start));
      odd(s.substr(i, length), c);
      start = i + length;
    }
    i += length;
  }
  plain(s.substr(start));
}

void AppendNumber(unsigned long n, std::string* out) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
  out->append(digits, end.ptr);
}

void AppendCount(unsigned long n, std::string* out) {
  AppendNumber(n, out);
  out->append(n == 1 ? " link" : " links");
}

// Whether `link`, read from a shortcut, shows as a link on the page: it
// holds a web link (IsWebLink) and is not left out as dead. `*url` receives
// its URL in UTF-8.
bool ShowsAsLink(const ShortcutLink& link, const AnsiCodePage& code_page, std::string* url) {
  url->clear();
  code_page.AppendUtf8(link.url, url);
  return link.fate != LinkFate::kDropped && !url->empty() && *url != kNoURL &&
         IsWebLink(*url);
}

// The host of `v` as a browser reads it, or "" when it has none.
std::string_view HostOf(const UrlView& v) {
  if (!v.has_authority) return {};
  // Browsers end the authority at a "\" too.
  std::string_view host = v.authority.substr(0, v.authority.find('\\'));
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) {
    host.remove_prefix(at + 1);
  }
  return host;
}

// Whether `url` is an http: URL with a host ("http://example.org/"; not
// "http:example.org", whose place shows the scheme alone).
bool IsHttpWithHost(std::string_view url) {
  const std::optional<UrlView> v = SplitUrl(TrimSpacesAndControls(url));
  return v && EqualsIgnoringAsciiCase(v->scheme, "http") && !HostOf(*v).empty();
}

// One record per folder of the counting walk, in the order the walk enters
// folders, which the page's walk repeats.
struct FolderCount {
  size_t path_hash;
  unsigned long entries;  // shown at all levels below
  unsigned long links;    // of those, shown as links (the number on the page)
};

// The first walk: how many entries each folder will show, and how many of
// them are links. It reads every shortcut, as only its URL tells a link from
// an entry shown as text.
class FolderCounter : public TreeVisitor {
 public:
  FolderCounter(Disk& disk, const AnsiCodePage& code_page, const DeadLinks* dead_links)
      : disk_(disk),
        code_page_(code_page),
        dropping_(dead_links != nullptr && dead_links->mode() == DeadMode::kDrop
                      ? dead_links
                      : nullptr) {}

  void Enter(std::string_view, const std::string& path) override {
    open_.push_back(counts.size());
    counts.push_back({std::hash<std::string>()(path), 0, 0});
  }

  void Shortcut(std::string_view, const std::string& path) override {
    ReadShortcutLink(disk_, path, dropping_, false, Decidable::kWebLinks, &link_,
                     Tally::kPreview);
    if (link_.fate == LinkFate::kDropped) return;
    const bool is_link = ShowsAsLink(link_, code_page_, &url_);
    FolderCount& folder = counts[open_.back()];
    ++folder.entries;
    if (is_link) ++folder.links;
    if (open_.size() == 1) {
      ++root_own;
      if (is_link) ++root_own_links;
    }
  }

  void Leave() override {
    const FolderCount below = counts[open_.back()];
    open_.pop_back();
    if (!open_.empty()) {
      counts[open_.back()].entries += below.entries;
      counts[open_.back()].links += below.links;
    }
  }

  std::vector<FolderCount> counts;
  unsigned long root_own = 0;        // entries directly in the root
  unsigned long root_own_links = 0;  // of those, links

 private:
  Disk& disk_;
  const AnsiCodePage& code_page_;
  const DeadLinks* dropping_;  // only where dead links are left out
  ShortcutLink link_;          // reused from link to link
  std::string url_;            // the link's URL in UTF-8, reused
  std::vector<size_t> open_;
};

// The second walk: the page itself. A folder's lines are written when the
// first entry below it is, so that only folders with entries show, whatever
// the counts said.
class TreePageOutput : public TreeVisitor {
 public:
  TreePageOutput(TextFile& out, Disk& disk, const AnsiCodePage& code_page,
                 const DeadLinks* dead_links, const FolderCounter& counter)
      : out_(out), disk_(disk), code_page_(code_page), dead_links_(dead_links),
        counter_(counter) {}

  void Enter(std::string_view name, const std::string& path) override {
    const size_t index = next_record_++;
    std::optional<unsigned long> count;
    if (index < counter_.counts.size() &&
        counter_.counts[index].path_hash == std::hash<std::string>()(path)) {
      count = counter_.counts[index].links;
    }
    open_.push_back(Folder{name, count, false});
  }

  void Shortcut(std::string_view entry_name, const std::string& path) override {
    // The check's results name URLs as the shortcuts hold them.
    ReadShortcutLink(disk_, path, dead_links_, false, Decidable::kWebLinks, &link_);
    url_.clear();
    code_page_.AppendUtf8(link_.url, &url_);
    const bool usable = !url_.empty() && url_ != kNoURL;
    // Only what `open` would open is clickable; the rest is shown as text.
    const bool web_link = usable && IsWebLink(url_);
    const LinkFate fate = link_.fate;
    if (fate == LinkFate::kDropped) {
      ++counts.dropped;
      return;
    }
    OpenFolders();
    name_.clear();
    code_page_.AppendUtf8(DisplayName(entry_name), &name_);
    line_.clear();
    if (!usable) {
      line_.append("<li><span>");
      AppendPageText(name_, &line_);
      line_.append("</span> <span class=\"tag\">no URL</span></li>");
      ++counts.without_url;
    } else if (!web_link) {
      line_.append("<li><span title=\"");
      AppendPageUrl(url_, &line_);
      line_.append("\">");
      AppendPageText(name_, &line_);
      line_.append(IsScriptUrl(url_) ? "</span> <span class=\"tag\">script, not a link</span> <code>"
                                     : "</span> <span class=\"tag\">not a web link</span> <code>");
      AppendPageUrl(url_, &line_);
      line_.append("</code></li>");
      ++counts.without_url;
    } else {
      const bool archived = fate == LinkFate::kArchived;
      shown_url_.clear();
      AppendPageUrl(url_, &shown_url_);
      line_.append("<li><a href=\"");
      if (archived) {
        archive_url_.clear();
        code_page_.AppendUtf8(link_.archive_url, &archive_url_);
        AppendPageUrl(archive_url_, &line_);
      } else {
        line_.append(shown_url_);
      }
      line_.append("\" title=\"").append(shown_url_).append("\">");
      // A link needs a text to be found and read out: the URL stands in.
      AppendPageText(name_.empty() ? url_ : name_, &line_);
      line_.append("</a>");
      if (const std::string_view host = UrlHost(url_); !host.empty()) {
        line_.append(" <span class=\"h\">");
        // The scheme tells an http link from its https twin; https, the
        // usual one, goes without.
        if (IsHttpWithHost(url_)) line_.append("http://");
        AppendPageText(host, &line_);
        line_.append("</span>");
      }
      if (fate == LinkFate::kMarked) {
        line_.append(" <span class=\"tag\">dead</span>");
      } else if (archived) {
        line_.append(" <span class=\"tag\">archived copy</span>");
      }
      line_.append("</li>");
      ++counts.links;
    }
    out_.WriteLine(line_);
  }

  void Leave() override {
    const Folder& folder = open_.back();
    if (folder.written) out_.WriteLine("</ul>\n</details></li>");
    open_.pop_back();
  }

  TreePageCounts counts;

 private:
  struct Folder {
    std::string_view name;  // the walk keeps it alive while the folder is open
    std::optional<unsigned long> count;
    bool written;
  };

  // Writes the head of every folder on the path that has none yet. The
  // root's own entries go into a folder of their own, "Miscellaneous",
  // which the root's Leave() closes.
  void OpenFolders() {
    for (size_t level = 0; level < open_.size(); ++level) {
      Folder& folder = open_[level];
      if (level == 0 && open_.size() > 1) {
        // The root itself has no head: its subfolders stand at top level.
        continue;
      }
      if (folder.written) continue;
      folder.written = true;
      std::string_view name = folder.name;
      std::optional<unsigned long> count = folder.count;
      if (level == 0) {
        name = kRootHeading;
        if (count) count = counter_.root_own_links;
      }
      ++counts.folders;
      line_.assign("<li><details><summary>");
      folder_name_.clear();
      code_page_.AppendUtf8(name, &folder_name_);
      AppendPageText(folder_name_, &line_);
      if (count) {
        line_.append(" <span class=\"n\">");
        AppendCount(*count, &line_);
        line_.append("</span>");
      }
      line_.append("</summary>\n<ul>");
      out_.WriteLine(line_);
    }
  }

  TextFile& out_;
  Disk& disk_;
  const AnsiCodePage& code_page_;
  const DeadLinks* dead_links_;
  const FolderCounter& counter_;
  size_t next_record_ = 0;
  std::vector<Folder> open_;
  ShortcutLink link_;  // the shortcut being written, reused from link to link
  // Reused from line to line: the line, and the link's name, URL, URL as
  // shown, archive URL (each in UTF-8), and a folder's name in UTF-8.
  std::string line_, name_, url_, shown_url_, archive_url_, folder_name_;
};

}  // namespace

void AppendPageText(std::string_view utf8, std::string* out) {
  SplitOdd(
      utf8, [out](std::string_view run) { AppendEscapedHtml(run, out); },
      [out](std::string_view, char32_t c) {
        if (IsControl(c)) {
          out->push_back(' ');
        } else {
          AppendCodePoint(0xFFFD, out);
        }
      });
}

void AppendPageUrl(std::string_view url, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  SplitOdd(
      url, [out](std::string_view run) { AppendEscapedHtml(run, out); },
      [out](std::string_view bytes, char32_t) {
        for (const char b : bytes) {
          const unsigned char u = static_cast<unsigned char>(b);
          out->push_back('%');
          out->push_back(kHex[u >> 4]);
          out->push_back(kHex[u & 0xF]);
        }
      });
}

std::string_view UrlHost(std::string_view url) {
  const std::optional<UrlView> v = SplitUrl(TrimSpacesAndControls(url));
  if (!v) return {};
  const std::string_view host = HostOf(*v);
  return host.empty() ? v->scheme : host;
}

namespace {

// Both walks of one page: `count` then `page`, each meeting the same
// folders in the same order, reading links through the disk it was given.
using WalkInto = std::function<void(TreeVisitor&)>;

TreePageCounts WritePage(const WalkInto& count, Disk& count_disk, const WalkInto& page,
                         Disk& disk, const std::string& file_name, OutputSystem& system,
                         const AnsiCodePage& code_page, const DeadLinks* dead_links) {
  FolderCounter counter(count_disk, code_page, dead_links);
  count(counter);
  const unsigned long total = counter.counts.empty() ? 0 : counter.counts.front().links;
  unsigned long folders = counter.root_own > 0 ? 1 : 0;
  for (size_t i = 1; i < counter.counts.size(); ++i) {
    if (counter.counts[i].entries > 0) ++folders;
  }

  TextFile out(system, kFormat);
  out.Rewrite(file_name);
  // An error releases the file on the way out (TextFile's destructor).
  std::string line;
  out.WriteLine("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">");
  out.WriteLine("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  line.assign(
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src '");
  line.append(kStyleHash).append("'; script-src '").append(kScriptHash);
  line.append("'; base-uri 'none'; form-action 'none'\">");
  out.WriteLine(line);
  out.WriteLine("<meta name=\"color-scheme\" content=\"light dark\">");
  out.WriteLine("<meta name=\"generator\" content=\"Pindrel\">");
  out.WriteLine("<title>My Favorites</title>");
  line.assign("<style>").append(kStyle).append("</style>");
  out.WriteLine(line);
  out.WriteLine("</head>\n<body>\n<header>\n<h1>My Favorites</h1>");
  line.assign("<p class=\"sum\">");
  AppendCount(total, &line);
  line.append(" in ");
  AppendNumber(folders, &line);
  line.append(folders == 1 ? " folder</p>" : " folders</p>");
  out.WriteLine(line);
  out.WriteLine(
      "<div id=\"find\" hidden><label for=\"q\">Search</label> <input id=\"q\" "
      "type=\"search\" autocomplete=\"off\" spellcheck=\"false\"> "
      "<span id=\"n\" role=\"status\"></span></div>");
  out.WriteLine("</header>\n<main>\n<ul class=\"tree\">");

  TreePageOutput output(out, disk, code_page, dead_links, counter);
  page(output);

  out.WriteLine("</ul>\n</main>");
  line.assign("<script>").append(kScript).append("</script>");
  out.WriteLine(line);
  out.WriteLine("</body>\n</html>");
  out.Close();
  return output.counts;
}

}  // namespace

TreePageCounts WriteTreePage(const std::string& fav_dir,
                             const std::string& file_name, Disk& disk,
                             Disk& count_disk, OutputSystem& system,
                             const AnsiCodePage& code_page,
                             const DeadLinks* dead_links) {
  return WritePage([&](TreeVisitor& v) { WalkTree("", fav_dir, count_disk, v); },
                   count_disk,
                   [&](TreeVisitor& v) { WalkTree("", fav_dir, disk, v); }, disk,
                   file_name, system, code_page, dead_links);
}

TreePageCounts WriteTreePage(const std::vector<std::string>& roots,
                             const std::string& file_name, LinkWalk& walk,
                             LinkWalk& count_walk, OutputSystem& system,
                             const AnsiCodePage& code_page,
                             const DeadLinks* dead_links) {
  return WritePage([&](TreeVisitor& v) { count_walk.Run(roots, v); }, count_walk.disk(),
                   [&](TreeVisitor& v) { walk.Run(roots, v); }, walk.disk(), file_name,
                   system, code_page, dead_links);
}

}  // namespace favorites
