#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace zuli_hookup {

// The tab a suite link asks the home shell to open; none while nothing is asked.
// Process-wide and observable: the home shell opens the tab and clears the request.
class OpenTabRequest : public QObject {
  Q_OBJECT
public:
  const std::optional<QString>& value() const { return value_; }
  void set(std::optional<QString> key);

Q_SIGNALS:
  void changed();

private:
  std::optional<QString> value_;
};

OpenTabRequest& zuliOpenTab();

}  // namespace zuli_hookup
