#include "speed_button.h"

#include <QTransform>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <cmath>

namespace {

constexpr int kGlyphSide = 16;

}  // namespace

SpeedButton::SpeedButton(const QString& strip_resource, QWidget* parent)
    : QToolButton(parent) {
  QImage strip = QImage(strip_resource).convertToFormat(QImage::Format_ARGB32);
  const QRgb background = strip.pixel(0, strip.height() - 1);
  for (int y = 0; y < strip.height(); ++y) {
    for (int x = 0; x < strip.width(); ++x) {
      if (strip.pixel(x, y) == background) strip.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  enabled_ = strip.copy(0, 0, kGlyphSide, kGlyphSide);
  disabled_ = strip.copy(kGlyphSide, 0, kGlyphSide, kGlyphSide);
  setFocusPolicy(Qt::NoFocus);
}

QImage SpeedButton::Glyph(bool enabled, int scale) const {
  const QImage& glyph = enabled ? enabled_ : disabled_;
  // A fast transformation picks the nearest pixel: whole squares, no blend.
  return glyph.scaled(kGlyphSide * scale, kGlyphSide * scale,
                      Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int SpeedButton::GlyphScale(qreal device_pixel_ratio) {
  // The largest whole scale whose glyph leaves at least 3 of the button's 25
  // pixels (in the window's own units) free on either side:
  // 16 * scale <= 19 * ratio.
  return std::max(1, static_cast<int>(std::floor(device_pixel_ratio * 19 / 16 + 1e-9)));
}

void SpeedButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  option.icon = QIcon();
  option.text.clear();
  painter.drawComplexControl(QStyle::CC_ToolButton, option);

  // Work in the pixels of the device painted on (the screen's, or an
  // image's): the painter maps the button's own coordinates onto them, at a
  // scale and an offset that need not be whole numbers.
  const QTransform device = painter.deviceTransform();
  const qreal ratio = device.m11();
  const QPointF origin = device.map(QPointF(0, 0));
  const int scale = GlyphScale(ratio);
  const int side = kGlyphSide * scale;
  qreal left = std::floor(origin.x() + (width() * ratio - side) / 2);
  qreal top = std::floor(origin.y() + (height() * ratio - side) / 2);
  if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
    left += std::round(
        style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this) * ratio);
    top += std::round(
        style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this) * ratio);
  }
  QPixmap glyph = QPixmap::fromImage(Glyph(isEnabled(), scale));
  glyph.setDevicePixelRatio(ratio);
  painter.drawPixmap(QPointF((left - origin.x()) / ratio, (top - origin.y()) / ratio),
                     glyph);
}
