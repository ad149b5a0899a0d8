// Builds a small favorites tree out of arbitrary names and URLs, writes its
// tree page into memory, and reads the page back with a strict reader of its
// own: only the page's own elements and attributes may appear, every "&"
// starts one of the four references the page uses, the page is well-formed
// UTF-8, and the folders, counts, names and URLs read back are those of the
// tree (converted to UTF-8, controls and noncharacters replaced as the page
// promises). Python's html.parser reads a fixed hostile tree the same way in
// tests/tree_page/page_check.py.
//
// Input: records separated by NUL. "\x01NAME" enters a folder, "\x02" leaves
// one, anything else is a shortcut "NAME\x03URL" (no \x03: no URL at all).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <cstdio>
#include <vector>

#include "shortcut_reader.h"
#include "strict_utf8.h"
#include "tree_page.h"
#include "unicode.h"
#include "url.h"

namespace {

// Aborts, naming the check's line, when `ok` is false.
void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  // As a default argument, __builtin_LINE() gives the line of the call, so the message points at
  // the check that failed and not at this function.
  std::fprintf(stderr, "tree_page_fuzz: the check on line %d failed\n", line);
  std::abort();
}

// Appends to a string that MemoryOutput owns, so the bytes outlive the file object handed to the
// page writer.
class MemoryFile : public favorites::OutputFile {
 public:
  explicit MemoryFile(std::string* out) : out_(out) {}
  favorites::IoStatus Write(std::string_view data) override {
    out_->append(data);
    return {};
  }
  favorites::IoStatus Close() override { return {}; }
  bool IsCharDevice() const override { return false; }

 private:
  std::string* out_;
};

// Has to outlive the files it creates, which point into it. The file name is ignored and nothing
// empties `page`, so one object serves one page.
class MemoryOutput : public favorites::OutputSystem {
 public:
  std::unique_ptr<favorites::OutputFile> Create(const std::string&,
                                                favorites::IoStatus*) override {
    return std::make_unique<MemoryFile>(&page);
  }
  std::string page;
};

struct Node {
  std::string name;
  bool folder = false;
  // Kept apart from `url`, because a record may have the separator and nothing after it: then this
  // is true and `url` is empty.
  bool has_url = false;
  std::string url;
  std::vector<Node> children;
};

// Hands out a finished listing one entry at a time. It owns its entries, so it does not depend on
// the disk's maps.
class ListSearch : public favorites::DirSearch {
 public:
  explicit ListSearch(std::vector<favorites::DirEntry> entries)
      : entries_(std::move(entries)) {}
  bool Next(favorites::DirEntry* out) override {
    if (next_ >= entries_.size()) return false;
    *out = entries_[next_++];
    return true;
  }
  std::optional<favorites::FolderId> Folder() const override { return std::nullopt; }

 private:
  std::vector<favorites::DirEntry> entries_;
  size_t next_ = 0;
};

// The tree behind the disk interface; paths are "root/a/b".
class MemoryDisk : public favorites::Disk {
 public:
  // The index keeps pointers to the nodes under `root`, so the tree must not change or move while
  // the disk is in use. That is why duplicates are removed first.
  explicit MemoryDisk(const Node& root) { Add("root", root); }

  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern,
                                               int attrs) override {
    const size_t slash = pattern.rfind('/');
    std::vector<favorites::DirEntry> entries;
    const auto found = folders_.find(pattern.substr(0, slash));
    if (found != folders_.end()) {
      for (const Node* n : found->second) {
        // A search for kAttrDirectory gives folders and shortcuts alike, told apart by maybe_dir;
        // a search with other attributes gives shortcuts only.
        if (attrs == favorites::kAttrDirectory || !n->folder) {
          favorites::DirEntry e;
          e.name = n->folder ? n->name : n->name + ".url";
          e.maybe_dir = n->folder;
          entries.push_back(e);
        }
      }
    }
    return std::make_unique<ListSearch>(std::move(entries));
  }
  std::string ReadShortcutURL(const std::string& path) override {
    // A shortcut without a URL is not in the map and reads as kNoURL, while one with an empty URL
    // reads as "". Expect() takes both for no URL.
    const auto found = urls_.find(path);
    return found == urls_.end() ? std::string(favorites::kNoURL) : found->second;
  }
  std::optional<favorites::SmallFile> ReadSmallFile(const std::string&,
                                                    favorites::FileTimes*) override {
    return std::nullopt;
  }
  bool Locate(const std::string&, std::string*) override { return false; }
  favorites::FileTimes Times(const std::string&) override { return {}; }
  std::string FolderProblem(const std::string&) override { return ""; }

 private:
  void Add(const std::string& path, const Node& folder) {
    // Creates the list even for an empty folder. The reference stays valid while the recursion
    // below adds keys, because std::map does not move its elements.
    std::vector<const Node*>& list = folders_[path];
    for (const Node& n : folder.children) {
      list.push_back(&n);
      if (n.folder) {
        Add(path + "/" + n.name, n);
      } else if (n.has_url) {
        urls_[path + "/" + n.name + ".url"] = n.url;
      }
    }
  }
  std::map<std::string, std::vector<const Node*>> folders_;
  std::map<std::string, std::string> urls_;
};

// What the page shows of a text: controls as spaces, noncharacters as
// U+FFFD (or, for a URL, both percent-encoded).
std::string Shown(std::string_view utf8, bool url) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = favorites::Utf8SequenceLength(utf8, i);
    // The callers pass text that ToUtf8 has converted. A length of zero would also leave `i`
    // standing still for ever.
    Check(n > 0);
    const auto byte = [&](size_t k) -> char32_t { return static_cast<unsigned char>(utf8[i + k]); };
    char32_t c = byte(0);
    if (n > 1) {
      // Strips the length bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three
      // and 0x07 for four. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      c &= char32_t{0x3F} >> (n - 1);
      for (size_t k = 1; k < n; ++k) c = c << 6 | (byte(k) & 0x3F);
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    // The mask finds the last two code points of each plane: 0x1FFFE and 0x1FFFF both give 0xFFFE.
    const bool nonchar = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    if (url && (control || nonchar)) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // Each byte of the sequence is encoded by itself: U+0085, the bytes C2 85, becomes "%C2%85"
      // in a URL but one space in a name.
      for (size_t k = 0; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(utf8[i + k]);
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
      }
    } else if (control) {
      out += ' ';
    } else if (nonchar) {
      favorites::AppendCodePoint(0xFFFD, &out);
    } else {
      out.append(utf8.substr(i, n));
    }
    i += n;
  }
  return out;
}

// A tree as the page shows it, one line per node: a folder is shown when it
// holds an entry, and counts the links below it (entries without a URL and
// those that are no web link are not links).
void Expect(const Node& folder, bool root, std::string* out, unsigned long* entries,
            unsigned long* links) {
  const favorites::AnsiCodePage& cp = favorites::AnsiCodePage::Default();
  // Subfolders and shortcuts are gathered apart, since the page is expected to show the folders
  // first, whatever their order in the input.
  std::string inner, own;
  unsigned long entries_below = 0, links_below = 0, own_entries = 0, own_links = 0;
  for (const Node& n : folder.children) {
    // Folders whose name starts with a dot are expected to be left out. front() needs a character,
    // which the input loop ensures by naming an empty folder "_".
    if (!n.folder || n.name.front() == '.') continue;
    std::string sub;
    unsigned long e = 0, l = 0;
    Expect(n, false, &sub, &e, &l);
    // Entries decide here, not links: a folder with nothing but a shortcut without a URL is still
    // expected, with the count 0.
    if (e == 0) continue;
    inner += "F " + Shown(cp.ToUtf8(n.name), false) + " " + std::to_string(l) + "\n" + sub + "E\n";
    entries_below += e;
    links_below += l;
  }
  for (const Node& n : folder.children) {
    if (n.folder) continue;
    const std::string name = Shown(cp.ToUtf8(n.name), false);
    const std::string url = n.has_url ? cp.ToUtf8(n.url) : "";
    if (url.empty() || url == favorites::kNoURL) {
      own += "N " + name + "\n";
    } else if (!favorites::IsWebLink(url)) {
      own += std::string(favorites::IsScriptUrl(url) ? "S " : "T ") + name + " " +
             Shown(url, true) + "\n";
    } else {
      // A link without a name shows its URL as text. There a control character becomes a space,
      // while in the URL proper it is percent-encoded.
      own += "L " + (name.empty() ? Shown(url, false) : name) + " " + Shown(url, true) + "\n";
      ++own_links;
    }
    ++own_entries;
  }
  // The root has no line of its own. Its loose shortcuts are expected last, in a folder named
  // Miscellaneous that exists only when there are some.
  if (root) {
    *out = inner;
    if (own_entries > 0) {
      *out += "F Miscellaneous " + std::to_string(own_links) + "\n" + own + "E\n";
    }
  } else {
    *out = inner + own;
  }
  *entries = entries_below + own_entries;
  *links = links_below + own_links;
}

// Reads the page's tree back, allowing nothing but what the page writes.
class Reader {
 public:
  explicit Reader(std::string_view html) : s_(html) {}

  std::string Read() {
    std::string out;
    while (i_ < s_.size()) {
      if (s_[i_] == '<') {
        Tag(&out);
      } else {
        // Text() stops at a quote because it reads attribute values too. Outside a tag a quote was
        // left unescaped, and the loop would not get past it.
        Check(s_[i_] != '"');
        text_ += Text();
      }
    }
    return out;
  }

 private:
  // Reads up to the next "<" or quote and leaves it to the caller to judge. References are undone
  // in one pass, so "&amp;lt;" gives "&lt;" and not "<".
  std::string Text() {
    static const struct { std::string_view ref; char c; } kRefs[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string out;
    while (i_ < s_.size() && s_[i_] != '<' && s_[i_] != '"') {
      if (s_[i_] != '&') {
        Check(s_[i_] != '>');
        out += s_[i_++];
        continue;
      }
      bool known = false;
      for (const auto& r : kRefs) {
        if (s_.substr(i_, r.ref.size()) == r.ref) {
          out += r.c;
          i_ += r.ref.size();
          known = true;
          break;
        }
      }
      Check(known);
    }
    return out;
  }

  struct Element {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;
  };

  void Tag(std::string* out) {
    ++i_;
    const bool end = i_ < s_.size() && s_[i_] == '/';
    if (end) ++i_;
    std::string name;
    while (i_ < s_.size() && s_[i_] >= 'a' && s_[i_] <= 'z') name += s_[i_++];
    std::map<std::string, std::string> attrs;
    while (i_ < s_.size() && s_[i_] == ' ') {
      ++i_;
      std::string key;
      while (i_ < s_.size() && s_[i_] >= 'a' && s_[i_] <= 'z') key += s_[i_++];
      // One space, a lower-case name and a value in double quotes is the one attribute form
      // accepted.
      Check(s_.substr(i_, 2) == "=\"");
      i_ += 2;
      attrs[key] = Text();
      Check(i_ < s_.size() && s_[i_] == '"');
      ++i_;
    }
    Check(i_ < s_.size() && s_[i_] == '>');
    ++i_;
    // What stood before this tag: the content of the element when the tag closes one.
    const std::string text = std::move(text_);
    text_.clear();
    if (name == "li" || name == "ul" || name == "details" || name == "summary") {
      // The outer list does have a class, but its opening tag is cut off before the reader starts.
      Check(attrs.empty());
      if (name == "li" && !end) elements_.clear();
      // Only an entry's item still has elements at its end. In a folder's item the spans of the
      // summary are not collected, and the items nested in it have cleared their own.
      if (name == "li" && end && !elements_.empty()) {
        Item(out);
        elements_.clear();
      }
      if (name == "details" && end) *out += "E\n";
      if (name == "summary" && !end) summary_ = true;
      // The name and the count were caught by the span branch below while summary_ was true.
      if (name == "summary" && end) {
        *out += "F " + folder_ + " " + count_ + "\n";
        summary_ = false;
      }
    } else if (name == "span" && summary_) {
      if (!end) {
        Check(attrs.size() == 1 && attrs["class"] == "n");
        Check(!text.empty() && text.back() == ' ');
        // Just the one separating space comes off, so a folder name that itself ends in a space
        // keeps it.
        folder_ = text.substr(0, text.size() - 1);
      } else {
        count_ = text.substr(0, text.find(' '));
        // The number and its word are checked together: "1 link" and "0 links" pass, "1 links"
        // aborts.
        Check(text == count_ + (count_ == "1" ? " link" : " links"));
      }
    } else if (name == "a" || name == "span" || name == "code") {
      if (!end) {
        Check(elements_.empty() || text == " ");  // one space between
        elements_.push_back({name, std::move(attrs), ""});
      } else {
        Check(!elements_.empty() && elements_.back().name == name);
        elements_.back().text = text;
      }
    } else {
      Check(false);  // an element the page never writes
    }
  }

  // One entry: a link, a script or other URL that is not a web link as
  // text, or a name without a URL.
  void Item(std::string* out) {
    // The first element tells the kind: "a" is a link, a span with a title is a URL shown as text,
    // a bare span is a name without a URL. The elements after it must fit that kind.
    Element& first = elements_.front();
    std::vector<std::string> tags;
    std::string code;
    for (size_t k = 1; k < elements_.size(); ++k) {
      Element& e = elements_[k];
      if (e.name == "code") {
        Check(e.attrs.empty());
        code = e.text;
      } else {
        Check(e.name == "span" && e.attrs.size() == 1);
        if (e.attrs["class"] == "tag") tags.push_back(e.text);
        else Check(e.attrs["class"] == "h" && k == 1);
      }
    }
    if (first.name == "a") {
      Check(first.attrs.size() == 2 && first.attrs["href"] == first.attrs["title"]);
      Check(tags.empty() && code.empty());
      *out += "L " + first.text + " " + first.attrs["title"] + "\n";
    } else if (first.attrs.count("title")) {
      Check(first.name == "span" && first.attrs.size() == 1);
      // Comparing the whole list also demands that there is exactly one tag.
      const bool script = tags == std::vector<std::string>{"script, not a link"};
      Check(script || tags == std::vector<std::string>{"not a web link"});
      Check(code == first.attrs["title"]);
      *out += (script ? "S " : "T ") + first.text + " " + code + "\n";
    } else {
      Check(first.name == "span" && first.attrs.empty());
      Check(tags == std::vector<std::string>{"no URL"} && code.empty());
      *out += "N " + first.text + "\n";
    }
  }

  std::string_view s_;
  size_t i_ = 0;
  // The text read since the last tag, references undone; Tag() takes it and empties it.
  std::string text_;
  bool summary_ = false;
  std::string folder_, count_;
  std::vector<Element> elements_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Node root;
  root.folder = true;
  // The open folders, from the root to the current one. The pointers stay valid because only the
  // last folder gains children, and none of those is on the path while a vector may still move
  // them.
  std::vector<Node*> path = {&root};
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  // With "<=" an empty record at the end counts too, so empty input makes one shortcut with an
  // empty name. Reading stops for good at 20 open folders, root included, which bounds the
  // recursion in Add() and Expect().
  while (start <= input.size() && path.size() < 20) {
    const size_t end = std::min(input.find('\0', start), input.size());
    std::string_view record = input.substr(start, end - start);
    start = end + 1;
    if (!record.empty() && record.front() == '\x02') {
      // A leave record at the root is ignored, so the path is never empty.
      if (path.size() > 1) path.pop_back();
      continue;
    }
    Node node;
    node.folder = !record.empty() && record.front() == '\x01';
    if (node.folder) record.remove_prefix(1);
    if (!node.folder) {
      // The first \x03 separates; later ones stay in the URL.
      if (const size_t cut = record.find('\x03'); cut != std::string_view::npos) {
        node.has_url = true;
        node.url = std::string(record.substr(cut + 1));
        record = record.substr(0, cut);
      }
    }
    // A slash in a name would be taken for a separator in MemoryDisk's paths.
    for (const char c : record) node.name += (c == '/' || c == '\0') ? '_' : c;
    if (node.folder && node.name.empty()) node.name = "_";
    path.back()->children.push_back(std::move(node));
    if (path.back()->children.back().folder) path.push_back(&path.back()->children.back());
  }
  // A name may stand once in a folder, as on a disk.
  std::vector<Node*> todo = {&root};
  while (!todo.empty()) {
    Node* folder = todo.back();
    todo.pop_back();
    std::map<std::string, int> seen;
    std::vector<Node> unique;
    for (Node& n : folder->children) {
      // The first of equal names wins, compared as the disk spells them, so the folder "a.url" and
      // the shortcut "a" clash. A dropped folder takes its contents with it. Otherwise two nodes
      // would share one path in the disk's maps.
      if (seen[n.name + (n.folder ? "" : ".url")]++ == 0) unique.push_back(std::move(n));
    }
    folder->children = std::move(unique);
    // A second loop, because addresses taken while `unique` still grows could dangle.
    for (Node& n : folder->children) {
      if (n.folder) todo.push_back(&n);
    }
  }

  MemoryDisk disk(root);
  MemoryOutput output;
  favorites::WriteTreePage("root", "page.html", disk, disk, output,
                           favorites::AnsiCodePage::Default());
  const std::string& page = output.page;
  Check(StrictUtf8(page));
  const std::string head = "<ul class=\"tree\">\n";
  const size_t from = page.find(head);
  // A name that got "</main>" into the page unescaped would cut the body short here, and the
  // comparison at the end would fail.
  const size_t to = page.find("</main>");
  Check(from != std::string::npos && to != std::string::npos);
  std::string body;
  for (const char c : page.substr(from + head.size(), to - from - head.size())) {
    // Line feeds are only layout. One from a name is expected as a space and one from a URL as
    // %0A, so dropping them hides no difference.
    if (c != '\n') body += c;
  }
  body.erase(body.size() - 5);  // the tree's own "</ul>"
  std::string want;
  unsigned long entries = 0, links = 0;
  Expect(root, true, &want, &entries, &links);
  // Both sides use the same line format, so one comparison covers nesting, order, counts, names
  // and URLs.
  Check(Reader(body).Read() == want);
  return 0;
}
