// One payslip of the signed-in user; another user's payslip is as unknown as a
// missing one.
#include "test_backend.h"

// Answers one payslip by looking up the path argument in the "payslips" object and comparing the
// entry's "user" with the caller; a missing id reads as an empty object and gets the same 404.
void registerPayslipRoutes(TestBackend& backend) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/api/v1/store/staff/payslip/{}"),
                [&backend](const BackendRequest& r) {
                  return backend.withRight(r, QString(), [&](const Caller& who) {
                    const QJsonObject entry =
                        backend.data(QStringLiteral("payslip")).value(QStringLiteral("payslips")).toObject()
                            .value(r.args.value(0)).toObject();
                    // The empty test is needed on its own: a missing entry's "user" reads as "",
                    // which would equal an empty username.
                    if (entry.isEmpty() || entry.value(QStringLiteral("user")).toString() != who.username())
                      return BackendReply::error(404, QStringLiteral("No such payslip."));
                    return BackendReply::json(
                        QJsonObject{{QStringLiteral("payslip"), entry.value(QStringLiteral("payslip"))}});
                  });
                });
}
