// The application's side of the window: its icon, its message boxes, its
// busy cursor, and placing a window in the middle of the screen.
#ifndef PINDREL_UI_APPLICATION_H_
#define PINDREL_UI_APPLICATION_H_

#include <QIcon>
#include <string_view>

#include "handlers.h"

class QWidget;

// The program's icon, in every size shipped with it (16 to 256 pixels).
QIcon ApplicationIcon();

// Puts `window` in the middle of the screen it is on, its frame included,
// and again once the window manager has framed it, should the frame differ
// from what was foreseen. A window larger than the screen's available area
// is first made as small as that, frame included. Until the window has a frame of its own, the one
// of another window that is up stands in for it.
void CentreOnScreen(QWidget* window);

// Qt's message boxes, centred on the screen over `owner`, their one button
// without a picture.
class AppMessages : public form::MessageDisplay {
 public:
  explicit AppMessages(QWidget* owner) : owner_(owner) {}
  void ShowInformation(std::string_view text) override;
  void ShowError(std::string_view text) override;
  bool AskInformation(std::string_view text) override;
  // The About box: caption kAboutCaption, the information icon, `text`.
  void ShowAbout(std::string_view text);

 private:
  QWidget* owner_;
};

// The wait cursor over every window of the application. It shows at once,
// with no event let through to show it.
class AppBusyCursor : public form::BusyCursor {
 public:
  void Show() override;
  void Restore() override;
};

#endif  // PINDREL_UI_APPLICATION_H_
