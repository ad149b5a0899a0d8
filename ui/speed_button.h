// A picture button that takes no focus, showing a 16 x 16 glyph.
#ifndef PINDREL_UI_SPEED_BUTTON_H_
#define PINDREL_UI_SPEED_BUTTON_H_

#include <QImage>
#include <QToolButton>

// Shows one of two 16 x 16 images, the enabled or the disabled one, taken
// from a 32 x 16 strip (enabled left, disabled right) whose lower-left
// pixel's colour is drawn transparent. The picture is drawn pixel for pixel
// on the screen's own pixels, each glyph pixel a square of whole pixels
// (GlyphScale), so that it stays crisp at any scale factor.
class SpeedButton : public QToolButton {
 public:
  SpeedButton(const QString& strip_resource, QWidget* parent);

  // The glyph for the given state, `scale` times as wide and high, each
  // pixel a scale x scale square of the same colour.
  QImage Glyph(bool enabled, int scale) const;

  // How many screen pixels a glyph pixel takes on a screen with
  // `device_pixel_ratio`: a whole number, at least 1, that leaves a margin
  // around the glyph (1 at 1.5, 2 at 1.75 and 2, 3 at 3).
  static int GlyphScale(qreal device_pixel_ratio);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage enabled_;
  QImage disabled_;
};

#endif  // PINDREL_UI_SPEED_BUTTON_H_
