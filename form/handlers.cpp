#include "handlers.h"

#include <exception>

#include "texts.h"

namespace form {
namespace {

// The busy cursor for as long as it lives; given back on every way out, so
// before any message box shows.
class BusyWhile {
 public:
  explicit BusyWhile(BusyCursor& cursor) : cursor_(cursor) { cursor_.Show(); }
  ~BusyWhile() { cursor_.Restore(); }
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  BusyCursor& cursor_;
};

}  // namespace

std::string ErrorText(std::string_view message) {
  std::string text(message);
  text += '.';
  return text;
}

void RunHandler(MessageDisplay& messages, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    messages.ShowError(ErrorText(e.what()));
  } catch (...) {
    messages.ShowError(ErrorText("Unknown error"));
  }
}

void RunScan(const std::string& fav_dir, bool& generate_mode,
             favorites::PageSink& page, const ActionContext& ctx) {
  generate_mode = false;
  BusyWhile busy(ctx.busy_cursor);
  favorites::ScanDir("", fav_dir, 0,
                     favorites::ScanContext{ctx.disk, ctx.listing, page,
                                            generate_mode});
}

void RunGenerate(const std::string& fav_dir, const std::string& html_file_name,
                 favorites::HtmlWriter& html_out, const ActionContext& ctx) {
  {
    BusyWhile busy(ctx.busy_cursor);
    favorites::Generate(html_out, html_file_name, fav_dir, ctx.disk,
                        ctx.listing);
  }
  ctx.messages.ShowInformation(kGeneratedMessage);
}

}  // namespace form
