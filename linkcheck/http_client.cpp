#include "http_client.h"

#include "append_file.h"

namespace favorites {

std::string CertificateFileProblem(const std::string& path) {
  std::string bytes, reason;
  if (ReadWholeFile(path, &bytes, &reason, size_t{16} << 20) != ReadStatus::kRead) return reason;
  if (bytes.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    return "it holds no certificate";
  }
  return "";
}

}  // namespace favorites
