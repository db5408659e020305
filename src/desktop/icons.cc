/*
 * Turns numeric face ids into icons, and paints the program's own one. A request goes to a shared
 * cache first; on a miss, the desktop theme is tried name by name, and a painted shape is the
 * fallback. The program's icon uses the same cache but never asks the theme. The painting helpers
 * work in 100 x 100 units, so one routine serves each pixel size. Pixmaps need the application
 * object, so icons are asked for on the GUI thread while it exists.
 */
#include "desktop/icons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>
#include <vector>

namespace qz::desktop {

namespace {

// Both switches below use these ids: one listed only in ThemeNames would get a null icon whenever
// the theme has none of its names.
constexpr int32_t kFaceCleanFolder = 721;
constexpr int32_t kFaceBan = 323;
constexpr int32_t kFaceAllow = 322;
constexpr int32_t kFaceSettings = 548;

// Draws `paint` on a 100 x 100 canvas at each size an icon is asked for.
QIcon Drawn(const std::function<void(QPainter&)>& paint) {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.16, so a pen 5 units wide comes out 0.8 pixels wide.
    p.scale(size / 100.0, size / 100.0);
    paint(p);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// For the rectangle (36, 38, 58, 56) the cone narrows to a spout from x 59.2 to 70.8 at y 68.8;
// the spout's left side ends 6.72 units higher, which slants its mouth.
void Funnel(QPainter& p, const QRectF& r, const QColor& fill) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right(), r.top());
  path.lineTo(r.center().x() + r.width() * 0.1, r.top() + r.height() * 0.55);
  path.lineTo(r.center().x() + r.width() * 0.1, r.bottom());
  path.lineTo(r.center().x() - r.width() * 0.1, r.bottom() - r.height() * 0.12);
  path.lineTo(r.center().x() - r.width() * 0.1, r.top() + r.height() * 0.55);
  path.closeSubpath();
  p.setPen(QPen(fill.darker(160), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  p.drawPath(path);
}

// Leaves its pen and an empty brush on the painter, so the next shape must set its own, as Funnel
// does.
void Envelope(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(70, 80, 95), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(250, 250, 246));
  p.drawRoundedRect(r, 6, 6);
  QPainterPath flap;
  flap.moveTo(r.topLeft());
  flap.lineTo(r.center().x(), r.top() + r.height() * 0.55);
  flap.lineTo(r.topRight());
  p.setBrush(Qt::NoBrush);
  p.drawPath(flap);
}

QIcon CleanFolder() {
  return Drawn([](QPainter& p) {
    // Mail going through a filter.
    Envelope(p, QRectF(8, 10, 56, 40));
    // Painted second, to cover the envelope's lower right corner.
    Funnel(p, QRectF(36, 38, 58, 56), QColor(52, 120, 200));
  });
}

QIcon Ban() {
  return Drawn([](QPainter& p) {
    QColor red(200, 40, 40);
    p.setPen(QPen(red, 13));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(QRectF(12, 12, 76, 76));
    // The ends lie about 33.9 units from the centre, past the ring's inner edge at 31.5, so no gap
    // shows.
    p.drawLine(QPointF(26, 74), QPointF(74, 26));
  });
}

QIcon Allow() {
  return Drawn([](QPainter& p) {
    QColor green(40, 150, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawEllipse(QRectF(8, 8, 84, 84));
    p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(28, 52);
    tick.lineTo(44, 68);
    tick.lineTo(72, 34);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  });
}

QIcon Settings() {
  return Drawn([](QPainter& p) {
    QColor grey(95, 105, 120);
    p.translate(50, 50);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    // Eight turns of 45 degrees make a full circle; the disc of radius 32 then hides the teeth's
    // inner ends at 22.
    for (int i = 0; i < 8; ++i) {
      p.drawRoundedRect(QRectF(-8, -46, 16, 24), 3, 3);
      p.rotate(45);
    }
    p.drawEllipse(QRectF(-32, -32, 64, 64));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QRectF(-13, -13, 26, 26));
  });
}

// Theme names to try, most fitting first.
std::vector<const char*> ThemeNames(int32_t face_id) {
  switch (face_id) {
    case kFaceCleanFolder:
      return {"mail-mark-junk", "edit-clear-all", "edit-clear"};
    case kFaceBan:
      return {"action-unavailable", "process-stop", "dialog-cancel"};
    case kFaceAllow:
      return {"emblem-ok", "dialog-ok-apply", "dialog-ok", "object-select"};
    case kFaceSettings:
      return {"preferences-system", "configure", "emblem-system", "preferences-other"};
    default:
      return {};
  }
}

}  // namespace

// Paints anew on each call; only FaceIdIcon caches the result.
QIcon BundledFaceIdIcon(int32_t face_id) {
  switch (face_id) {
    case kFaceCleanFolder:
      return CleanFolder();
    case kFaceBan:
      return Ban();
    case kFaceAllow:
      return Allow();
    case kFaceSettings:
      return Settings();
    default:
      return QIcon();
  }
}

namespace {

QIcon LookUpFaceIdIcon(int32_t face_id) {
  for (const char* name : ThemeNames(face_id)) {
    // A theme may list a name and still draw nothing (no image loader for
    // its format): only an icon that paints counts.
    QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    if (!themed.isNull() && !themed.pixmap(24, 24).isNull()) return themed;
  }
  return BundledFaceIdIcon(face_id);
}

}  // namespace

namespace {

// Bars are redrawn after every action; icons are drawn or looked up once per
// application. Pixmaps must not outlive the application, so the cache is
// emptied when it goes.
std::map<int32_t, QIcon>& Cache() {
  static std::map<int32_t, QIcon>* cache = [] {
    auto* c = new std::map<int32_t, QIcon>;
    // The map itself is never deleted, so no static destructor touches pixmaps after the
    // application has gone.
    qAddPostRoutine([] { Cache().clear(); });
    return c;
  }();
  return *cache;
}

// Cannot clash with the known face ids, which are all positive.
constexpr int32_t kAppIconKey = -1;

}  // namespace

QIcon FaceIdIcon(int32_t face_id) {
  auto it = Cache().find(face_id);
  if (it != Cache().end()) return it->second;
  QIcon icon = LookUpFaceIdIcon(face_id);
  // A null icon is stored too, so an unknown id is looked up only once.
  Cache().emplace(face_id, icon);
  return icon;
}

QIcon AppIcon() {
  auto it = Cache().find(kAppIconKey);
  if (it != Cache().end()) return it->second;
  QIcon icon = Drawn([](QPainter& p) {
    Envelope(p, QRectF(6, 14, 70, 50));
    Funnel(p, QRectF(42, 44, 52, 50), QColor(52, 120, 200));
  });
  Cache().emplace(kAppIconKey, icon);
  return icon;
}

}  // namespace qz::desktop
