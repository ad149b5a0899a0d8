// Where the window's texts meet the core's byte strings.
#ifndef PINDREL_UI_NATIVE_STRING_H_
#define PINDREL_UI_NATIVE_STRING_H_

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

// A path or listing text as the core holds it: the bytes of the file system's
// encoding, undecoded.
inline std::string Native(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

// Bytes from the core as text to show; bytes that do not decode show as
// replacement characters. The one place where the window turns the core's
// bytes (listing lines, paths, error messages) into text, so the one place
// to change when the core names the encoding of its bytes.
inline QString Shown(std::string_view bytes) {
  return QFile::decodeName(
      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

#endif  // PINDREL_UI_NATIVE_STRING_H_
