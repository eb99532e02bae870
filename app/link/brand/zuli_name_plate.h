#pragma once

#include <QColor>
#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ZuliBrand;

// How a name plate looks for a design, a scale and the name of the caller.
namespace zuli_name_plate {

// The largest text size and corner radius a design may give: the plate stays within
// the app bar (text size in units of 16 logical pixels, before the scale).
inline constexpr double kMaxSize = 3.0;
inline constexpr double kMaxRadius = 32.0;

// A font weight of the design: hundreds cut down, held within 100..900.
int weight(double designWeight);
// Where the stripe changes colour, as a fraction of its length within 0..1.
double split(double percent);

struct Look {
  QString name;          // empty: nothing is drawn
  bool plain = true;     // plain bold text instead of the plate
  double fontSize = 0;   // logical pixels
  int weight = 800;
  double padLeft = 0, padTop = 0, padRight = 0, padBottom = 0;
  double radius = 0;
  QColor bg1, bg2, color, stripe1, stripe2;
  bool emboss = false, stripe = false, shadow = false, serif = false;
  double split = 0;
  double stripeInset = 0;   // how far the stripe reaches beyond the name on each side
  double stripeBelow = 0;   // from the bottom of the name to the stripe's lower edge
  double stripeHeight = 0;
};

Look look(const std::optional<QJsonObject>& design, double scale, const QString& text);

}  // namespace zuli_name_plate

// The look of a name plate for QML, drawn again whenever the design changes. Made
// with the process-wide design holder, which it asks to load "root" when nothing was loaded.
class ZuliNamePlateLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double plateScale READ plateScale WRITE setPlateScale NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(bool plain READ plain NOTIFY changed)
  Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
  Q_PROPERTY(int weight READ weight NOTIFY changed)
  Q_PROPERTY(double padLeft READ padLeft NOTIFY changed)
  Q_PROPERTY(double padTop READ padTop NOTIFY changed)
  Q_PROPERTY(double padRight READ padRight NOTIFY changed)
  Q_PROPERTY(double padBottom READ padBottom NOTIFY changed)
  Q_PROPERTY(QColor color READ color NOTIFY changed)
  Q_PROPERTY(bool emboss READ emboss NOTIFY changed)
  Q_PROPERTY(bool serif READ serif NOTIFY changed)
  Q_PROPERTY(bool stripe READ stripe NOTIFY changed)
  Q_PROPERTY(QColor stripe1 READ stripe1 NOTIFY changed)
  Q_PROPERTY(QColor stripe2 READ stripe2 NOTIFY changed)
  Q_PROPERTY(double split READ split NOTIFY changed)
  Q_PROPERTY(double stripeInset READ stripeInset NOTIFY changed)
  Q_PROPERTY(double stripeBelow READ stripeBelow NOTIFY changed)
  Q_PROPERTY(double stripeHeight READ stripeHeight NOTIFY changed)
  // The plate's box for GlowBox: vertical gradient, corner radius, drop shadow.
  Q_PROPERTY(QVariantMap box READ box NOTIFY changed)
public:
  explicit ZuliNamePlateLook(QObject* parent = nullptr);

  double plateScale() const { return scale_; }
  void setPlateScale(double scale);
  QString text() const { return text_; }
  void setText(const QString& text);

  const zuli_name_plate::Look& look() const { return look_; }
  QString name() const { return look_.name; }
  bool plain() const { return look_.plain; }
  double fontSize() const { return look_.fontSize; }
  int weight() const { return look_.weight; }
  double padLeft() const { return look_.padLeft; }
  double padTop() const { return look_.padTop; }
  double padRight() const { return look_.padRight; }
  double padBottom() const { return look_.padBottom; }
  QColor color() const { return look_.color; }
  bool emboss() const { return look_.emboss; }
  bool serif() const { return look_.serif; }
  bool stripe() const { return look_.stripe; }
  QColor stripe1() const { return look_.stripe1; }
  QColor stripe2() const { return look_.stripe2; }
  double split() const { return look_.split; }
  double stripeInset() const { return look_.stripeInset; }
  double stripeBelow() const { return look_.stripeBelow; }
  double stripeHeight() const { return look_.stripeHeight; }
  QVariantMap box() const;

Q_SIGNALS:
  void changed();

private:
  void redraw();

  QPointer<ZuliBrand> brand_;
  double scale_ = 1.0;
  QString text_;
  zuli_name_plate::Look look_;
};

// The plate's stripe: rounded ends, `colour1` up to the fraction `split` of its
// length and `colour2` after it, with a sharp change.
class ZuliNamePlateStripe : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor colour1 MEMBER colour1_ NOTIFY changed)
  Q_PROPERTY(QColor colour2 MEMBER colour2_ NOTIFY changed)
  Q_PROPERTY(double split MEMBER split_ NOTIFY changed)
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY changed)
public:
  explicit ZuliNamePlateStripe(QQuickItem* parent = nullptr);
  void paint(QPainter* p) override;

Q_SIGNALS:
  void changed();

private:
  QColor colour1_, colour2_;
  double split_ = 0;
  double radius_ = 2;
};
