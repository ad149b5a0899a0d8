// Where the window's texts meet the core's strings, both ways: paths as the
// file system's bytes, and text to show (the windows' own texts, and names
// and URLs through the code page).
#ifndef PINDREL_UI_UI_TEXT_H_
#define PINDREL_UI_UI_TEXT_H_

#include <QFile>
#include <QString>
#include <exception>
#include <string>
#include <string_view>

#include "code_page.h"

// A path or listing text as the core holds it: the bytes of the file system's
// encoding, undecoded.
inline std::string Native(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

// A path from the core as text to show in an edit box, decoded as the file
// system names it, so that Native() gives the same bytes back.
inline QString Shown(std::string_view bytes) {
  return QFile::decodeName(
      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// One of the windows' own texts (form/texts.h), UTF-8, as Qt takes it.
inline QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A listing line or a message to show: names and URLs as UTF-8, a byte that
// is not UTF-8 taken as a character of the Windows code page it most likely
// came from, as the page writes it. Never throws, as the error box uses it:
// where the system has no such code page, such a byte shows as U+FFFD.
inline QString ShownText(std::string_view bytes) {
  try {
    return Text(favorites::AnsiCodePage::Default().ToUtf8(bytes));
  } catch (const std::exception&) {
    return Text(bytes);
  }
}

#endif  // PINDREL_UI_UI_TEXT_H_
