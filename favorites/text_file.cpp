/*
 * Collects text in one fixed buffer, writes it to a file that the OutputSystem creates, and
 * reports failures as EInOutError. Rewrite must succeed before WriteLine or Close is called. Close
 * writes what is still buffered, while Release drops it.
 */
#include "text_file.h"

#include <algorithm>

#include "in_out_error.h"

namespace favorites {

void TextFile::Rewrite(const std::string& name) {
  Release();
  int code = 0;
  std::unique_ptr<OutputFile> file = system_.Create(name, &code);
  if (!file) throw EInOutError(code);
  file_ = std::move(file);
  char_device_ = file_->IsCharDevice();
  count_ = 0;
}

void TextFile::WriteBuffer() {
  const int code = file_->Write(std::string_view(buffer_.data(), count_));
  if (code != 0) throw EInOutError(code);
  count_ = 0;
}

void TextFile::WriteLine(std::string_view text) {
  if (!file_) throw EInOutError(kCodeFileNotOpen);
  auto put = [this](std::string_view bytes) {
    // A full buffer goes out at once, so a long line leaves in pieces of at most kBufferSize
    // bytes.
    while (!bytes.empty()) {
      const size_t n = std::min(bytes.size(), kBufferSize - count_);
      std::copy_n(bytes.data(), n, buffer_.data() + count_);
      count_ += n;
      bytes.remove_prefix(n);
      if (count_ == kBufferSize) WriteBuffer();
    }
  };
  put(text);
  put("\r\n");
  if (char_device_ && count_ > 0) WriteBuffer();
}

void TextFile::Close() {
  if (!file_) throw EInOutError(kCodeFileNotOpen);
  if (count_ > 0) {
    const int code = file_->Write(std::string_view(buffer_.data(), count_));
    if (code != 0) {
      Release();
      throw EInOutError(code);
    }
  }
  count_ = 0;
  // The file leaves file_ before it is closed, so this object counts as closed even when that
  // fails.
  std::unique_ptr<OutputFile> file = std::move(file_);
  const int code = file->Close();
  if (code != 0) throw EInOutError(code);
}

void TextFile::Release() noexcept {
  file_.reset();
  count_ = 0;
}

}  // namespace favorites
