#include "text_file.h"

#include <algorithm>

#include "in_out_error.h"

namespace favorites {

TextFile::TextFile(OutputSystem& system, Format format)
    : system_(system),
      format_(format),
      buffer_(std::make_unique<char[]>(format.buffer_size)) {}

void TextFile::Fail(IoStatus status, const char* operation) {
  throw EInOutError(status.code, operation, name_, std::move(status.reason));
}

void TextFile::Rewrite(const std::string& name) {
  Release();
  name_ = name;
  IoStatus status;
  std::unique_ptr<OutputFile> file = system_.Create(name, &status);
  if (!file) Fail(std::move(status), "create");
  file_ = std::move(file);
  char_device_ = file_->IsCharDevice();
  count_ = 0;
}

void TextFile::WriteBuffer() {
  IoStatus status = file_->Write(std::string_view(buffer_.get(), count_));
  if (!status.ok()) Fail(std::move(status), "write");
  count_ = 0;
}

void TextFile::WriteLine(std::string_view text) {
  if (!file_) throw EInOutError(kCodeFileNotOpen, "write", name_, "");
  auto put = [this](std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t n = std::min(bytes.size(), format_.buffer_size - count_);
      std::copy_n(bytes.data(), n, buffer_.get() + count_);
      count_ += n;
      bytes.remove_prefix(n);
      if (count_ == format_.buffer_size) WriteBuffer();
    }
  };
  put(text);
  put(format_.line_end);
  if (char_device_ && count_ > 0) WriteBuffer();
}

void TextFile::Flush() {
  if (!file_) throw EInOutError(kCodeFileNotOpen, "write", name_, "");
  if (count_ > 0) WriteBuffer();
}

void TextFile::Close() {
  if (!file_) throw EInOutError(kCodeFileNotOpen, "close", name_, "");
  if (count_ > 0) {
    IoStatus status = file_->Write(std::string_view(buffer_.get(), count_));
    if (!status.ok()) {
      Release();
      Fail(std::move(status), "write");
    }
  }
  count_ = 0;
  std::unique_ptr<OutputFile> file = std::move(file_);
  IoStatus status = file->Close();
  if (!status.ok()) Fail(std::move(status), "close");
}

void TextFile::Release() noexcept {
  file_.reset();
  count_ = 0;
}

}  // namespace favorites
