#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The arithmetic of the whole-app zoom.
namespace zuli_zoom {

// The largest scale factor of a transform on any axis.
double maxScaleOnAxis(const QMatrix4x4& m);
// The reset pill's text: the scale in per cent, rounded, then "%  →  100%".
QString pillText(double scale);
// A change of scale smaller than this does not redraw.
inline constexpr double kRedrawStep = 0.01;
// Above this scale the view pans and shows the reset pill.
inline constexpr double kNormalUpTo = 1.01;

}  // namespace zuli_zoom

// The zoom controller: the view's transform (a scale and a shift, starting as the
// identity) and the current scale, which follows the transform only by steps
// larger than 0.01. Gestures keep the scale within 1..maxScale and the enlarged
// screen covering the view.
class ZuliZoomState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QMatrix4x4 transform READ transform NOTIFY transformChanged)
  Q_PROPERTY(double scale READ scale NOTIFY scaleChanged)
  Q_PROPERTY(bool zoomed READ zoomed NOTIFY scaleChanged)
  Q_PROPERTY(QString pillText READ pillText NOTIFY scaleChanged)
  Q_PROPERTY(double maxScale READ maxScale WRITE setMaxScale NOTIFY maxScaleChanged)
  Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewChanged)
  Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)
public:
  explicit ZuliZoomState(QObject* parent = nullptr);

  const QMatrix4x4& transform() const { return transform_; }
  // Replaces the transform as a gesture would leave it.
  void setTransform(const QMatrix4x4& transform);
  double scale() const { return scale_; }
  // Above normal size: the view pans and the pill shows.
  bool zoomed() const { return scale_ > zuli_zoom::kNormalUpTo; }
  QString pillText() const { return zuli_zoom::pillText(scale_); }
  double maxScale() const { return maxScale_; }
  void setMaxScale(double maxScale);
  double viewWidth() const { return viewWidth_; }
  void setViewWidth(double w);
  double viewHeight() const { return viewHeight_; }
  void setViewHeight(double h);

  // Scales by `factor` around the point (x, y) of the view.
  Q_INVOKABLE void zoomBy(double factor, double x, double y);
  // A mouse wheel turned with Ctrl held: 120 per notch zooms in by 2^(1/4).
  Q_INVOKABLE void wheel(double angleDelta, double x, double y);
  // Moves the enlarged screen by (dx, dy), within its edges.
  Q_INVOKABLE void panBy(double dx, double dy);
  // Back to the identity.
  Q_INVOKABLE void reset();
  // The same transform for a layer placed `dx`, `dy` above and left of the view in
  // its window (dialogs and sheets), so it zooms with the screen.
  Q_INVOKABLE QMatrix4x4 shifted(double dx, double dy) const;

Q_SIGNALS:
  void transformChanged();
  // The current scale moved: the view redraws.
  void scaleChanged();
  void maxScaleChanged();
  void viewChanged();

private:
  void apply(double s, double tx, double ty);
  double s() const { return transform_(0, 0); }
  double tx() const { return transform_(0, 3); }
  double ty() const { return transform_(1, 3); }

  QMatrix4x4 transform_;
  double scale_ = 1.0;
  double maxScale_ = 4.0;
  double viewWidth_ = 0, viewHeight_ = 0;
};
