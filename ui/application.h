// The application's title, its message boxes and its default error display.
#ifndef PINDREL_UI_APPLICATION_H_
#define PINDREL_UI_APPLICATION_H_

#include <QIcon>
#include <QString>

// Names the program; the caption of the error box.
inline const QString kApplicationTitle = QStringLiteral("Pindrel");

// The program's icon, in the sizes shipped with it, for its windows.
QIcon ApplicationIcon();

// A modal box centred on the screen: caption "Information", the information
// icon, `text` and one OK button that both Enter and Esc press.
void ShowInformation(const QString& text);

// The default error display: a modal box captioned with the application's
// title, the stop icon, one OK, and `message` with one "." appended.
void ShowError(const QString& message);

#endif  // PINDREL_UI_APPLICATION_H_
