#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The app's look: dark navy surfaces, the orange accent, the blue second colour.
namespace theme {

enum class Brightness { Dark, Light };

// Meaningful colours used directly by screens whatever the brightness.
inline const QColor kAccent = QColor::fromRgba(0xFFFB923C);
inline const QColor kBlue = QColor::fromRgba(0xFF38BDF8);
inline const QColor kRed = QColor::fromRgba(0xFFFF4D6D);
inline const QColor kAmber = QColor::fromRgba(0xFFFFB23F);
inline const QColor kGreen = QColor::fromRgba(0xFF2BF0A0);

// The colour roles of one brightness.
struct HudTheme {
  bool dark = true;
  QColor primary, onPrimary, secondary, surface, onSurface, onSurfaceVariant, surfaceContainerHighest;
  QColor outline, outlineVariant, error;
  QColor background;     // behind screens
  QColor barBackground;  // app bar, bottom navigation bar, navigation rail
  QColor drawerBackground, fieldFill, chipBackground, snackBackground, snackText;
};

HudTheme buildHudTheme(Brightness brightness);
// Adds the icon font (Material Icons, built into the library) to the font database;
// gives its id there, -1 when it could not be read.
int addIconFont();

// The colour with its opacity set to `opacity` (0..1).
QColor withOpacity(const QColor& c, double opacity);
// `over` painted on top of `under`.
QColor alphaBlend(const QColor& over, const QColor& under);
// `t` of the way from a to b (0..1), every channel.
QColor lerp(const QColor& a, const QColor& b, double t);

}  // namespace theme

// The current theme for QML: Theme.primary, Theme.surface, ... plus the component
// styles' colours, radii and fonts. The root always shows the dark variant.
class ThemeState : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Theme)
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
  // Colour roles of the current brightness.
  Q_PROPERTY(QColor primary READ primary NOTIFY changed)
  Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
  Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
  Q_PROPERTY(QColor surface READ surface NOTIFY changed)
  Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
  Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
  Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
  Q_PROPERTY(QColor outline READ outline NOTIFY changed)
  Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
  Q_PROPERTY(QColor error READ error NOTIFY changed)
  Q_PROPERTY(QColor background READ background NOTIFY changed)
  Q_PROPERTY(QColor barBackground READ barBackground NOTIFY changed)
  Q_PROPERTY(QColor drawerBackground READ drawerBackground NOTIFY changed)
  Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY changed)
  Q_PROPERTY(QColor chipBackground READ chipBackground NOTIFY changed)
  Q_PROPERTY(QColor snackBackground READ snackBackground NOTIFY changed)
  Q_PROPERTY(QColor snackText READ snackText NOTIFY changed)
  // Fixed meaningful colours.
  Q_PROPERTY(QColor accent READ accent CONSTANT)
  Q_PROPERTY(QColor blue READ blue CONSTANT)
  Q_PROPERTY(QColor red READ red CONSTANT)
  Q_PROPERTY(QColor amber READ amber CONSTANT)
  Q_PROPERTY(QColor green READ green CONSTANT)
  // Derived component colours.
  Q_PROPERTY(QColor muted READ onSurfaceVariant NOTIFY changed)
  Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed)
  Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY changed)
  Q_PROPERTY(QColor appBarBorder READ appBarBorder NOTIFY changed)
  Q_PROPERTY(QColor dialogBorder READ dialogBorder NOTIFY changed)  // dialogs and bottom sheets
  Q_PROPERTY(QColor snackBorder READ snackBorder NOTIFY changed)
  Q_PROPERTY(QColor outlinedButtonBorder READ outlinedButtonBorder NOTIFY changed)
  Q_PROPERTY(QColor segmentSelected READ segmentSelected NOTIFY changed)
  Q_PROPERTY(QColor segmentBorder READ segmentBorder NOTIFY changed)
  Q_PROPERTY(QColor navBarIndicator READ navBarIndicator NOTIFY changed)
  Q_PROPERTY(QColor railIndicator READ railIndicator NOTIFY changed)
  Q_PROPERTY(QColor listSelected READ listSelected NOTIFY changed)
  Q_PROPERTY(QColor switchTrackOn READ switchTrackOn NOTIFY changed)
  // Material settings for the root.
  Q_PROPERTY(int materialTheme READ materialTheme NOTIFY changed)
  // Text styles.
  Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
  Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
  Q_PROPERTY(QFont labelMedium READ labelMedium CONSTANT)
  Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
  Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
  Q_PROPERTY(QFont appBarTitle READ appBarTitle CONSTANT)
  Q_PROPERTY(QFont buttonLabel READ buttonLabel CONSTANT)
  Q_PROPERTY(QFont outlinedButtonLabel READ outlinedButtonLabel CONSTANT)
  // The icon font (Material Icons by ligature name); loaded on first use.
  Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
  // Corner radii.
  Q_PROPERTY(int cardRadius MEMBER kCardRadius CONSTANT)
  Q_PROPERTY(int fieldRadius MEMBER kFieldRadius CONSTANT)
  Q_PROPERTY(int buttonRadius MEMBER kButtonRadius CONSTANT)
  Q_PROPERTY(int chipRadius MEMBER kChipRadius CONSTANT)
  Q_PROPERTY(int dialogRadius MEMBER kDialogRadius CONSTANT)
  Q_PROPERTY(int sheetRadius MEMBER kSheetRadius CONSTANT)
  Q_PROPERTY(int snackRadius MEMBER kSnackRadius CONSTANT)
  Q_PROPERTY(int menuRadius MEMBER kMenuRadius CONSTANT)

public:
  static ThemeState& instance();
  static ThemeState* create(QQmlEngine*, QJSEngine*);

  const theme::HudTheme& current() const { return t_; }
  bool dark() const { return t_.dark; }
  void setDark(bool dark);

  QColor primary() const { return t_.primary; }
  QColor onPrimary() const { return t_.onPrimary; }
  QColor secondary() const { return t_.secondary; }
  QColor surface() const { return t_.surface; }
  QColor onSurface() const { return t_.onSurface; }
  QColor onSurfaceVariant() const { return t_.onSurfaceVariant; }
  QColor surfaceContainerHighest() const { return t_.surfaceContainerHighest; }
  QColor outline() const { return t_.outline; }
  QColor outlineVariant() const { return t_.outlineVariant; }
  QColor error() const { return t_.error; }
  QColor background() const { return t_.background; }
  QColor barBackground() const { return t_.barBackground; }
  QColor drawerBackground() const { return t_.drawerBackground; }
  QColor fieldFill() const { return t_.fieldFill; }
  QColor chipBackground() const { return t_.chipBackground; }
  QColor snackBackground() const { return t_.snackBackground; }
  QColor snackText() const { return t_.snackText; }
  QColor accent() const { return theme::kAccent; }
  QColor blue() const { return theme::kBlue; }
  QColor red() const { return theme::kRed; }
  QColor amber() const { return theme::kAmber; }
  QColor green() const { return theme::kGreen; }

  QColor cardColor() const;
  QColor cardBorder() const;
  QColor appBarBorder() const { return accentAt(0.35); }
  QColor dialogBorder() const { return accentAt(0.35); }
  QColor snackBorder() const { return accentAt(0.50); }
  QColor outlinedButtonBorder() const { return accentAt(0.60); }
  QColor segmentSelected() const { return accentAt(0.18); }
  QColor segmentBorder() const { return accentAt(0.50); }
  QColor navBarIndicator() const { return accentAt(0.20); }
  QColor railIndicator() const { return accentAt(0.18); }
  QColor listSelected() const { return accentAt(0.10); }
  QColor switchTrackOn() const { return accentAt(0.35); }
  int materialTheme() const { return t_.dark ? 1 : 0; }  // Material.Dark / Material.Light

  static QString iconFamily();
  static QFont titleLarge();
  static QFont titleMedium();
  static QFont labelMedium();
  static QFont bodyMedium();
  static QFont bodyLarge();
  static QFont appBarTitle();
  static QFont buttonLabel();
  static QFont outlinedButtonLabel();

  // The colour at `opacity` (0..1), for QML: Theme.alpha(Theme.primary, 0.35).
  Q_INVOKABLE QColor alpha(const QColor& c, double opacity) const { return theme::withOpacity(c, opacity); }
  Q_INVOKABLE QColor blend(const QColor& over, const QColor& under) const { return theme::alphaBlend(over, under); }

Q_SIGNALS:
  void changed();

private:
  ThemeState();
  QColor accentAt(double opacity) const { return theme::withOpacity(t_.primary, opacity); }

  theme::HudTheme t_;
  int kCardRadius = 16, kFieldRadius = 12, kButtonRadius = 12, kChipRadius = 20, kDialogRadius = 18,
      kSheetRadius = 22, kSnackRadius = 12, kMenuRadius = 12;
};
