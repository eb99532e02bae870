// The test backend as a program: serves the demo data until it is killed.
//   tillora-test-backend [--port N]
#include "test_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QTextStream>

// Starts the demo server from the command line, prints what a client needs to connect, then serves
// requests until the process ends. The backend is created before anything is printed, because the
// base URL comes from the running object. The user list is read from the same "auth" data that the
// sign-in routes check against.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                QStringLiteral("port"), QStringLiteral("0"));
  parser.addOption(portOption);
  parser.process(app);

  // A value that is not a number converts to 0, which asks for any free port.
  TestBackend backend(static_cast<quint16>(parser.value(portOption).toUInt()));
  QTextStream out(stdout);
  out << "base URL: " << backend.baseUrl() << "\n";
  out << "CA: " << TestBackend::caPath() << "\n";
  out << "demo users (username / password):\n";
  for (const QJsonValue& v : backend.data(QStringLiteral("auth")).value(QStringLiteral("users")).toArray()) {
    const QJsonObject u = v.toObject();
    out << "  " << u.value(QStringLiteral("username")).toString() << " / " << u.value(QStringLiteral("password")).toString()
        << "  (" << u.value(QStringLiteral("role")).toString() << ", store " << u.value(QStringLiteral("store")).toString();
    if (u.contains(QStringLiteral("mfa")))
      out << ", second-step code " << u.value(QStringLiteral("mfa")).toObject().value(QStringLiteral("code")).toString();
    out << ")\n";
  }
  // The stream is buffered and exec() blocks, so without this flush the lines could stay unseen
  // while the server runs.
  out.flush();
  return app.exec();
}
