#include "app/ui/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <memory>

namespace tavlin {

QString SingleInstance::DefaultName() {
  // One program per user and display: a start on another screen (another X display or
  // Wayland session) opens its own window there instead of handing its files away.
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
  QString name = QStringLiteral("tavlin-%1").arg(::getuid());
  if (!display.isEmpty())
    name += QLatin1Char('-') + QString(display).replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
  return name;
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::TakeConnection);
}

bool SingleInstance::ForwardToRunning(const QStringList& paths, int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray message;
  for (const QString& path : paths) message += QFileInfo(path).absoluteFilePath().toUtf8() + '\n';
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

bool SingleInstance::Listen() {
  // A program that answers on the name is running; a name nobody answers on was left by
  // one that crashed, and is taken over.
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (probe.waitForConnected(500)) return false;
  QLocalServer::removeServer(name_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  return server_.listen(name_);
}

void SingleInstance::TakeConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, socket, [socket, received] { *received += socket->readAll(); });
    connect(socket, &QLocalSocket::disconnected, socket, [this, socket, received] {
      *received += socket->readAll();
      socket->deleteLater();
      QStringList paths;
      for (const QByteArray& line : received->split('\n')) {
        if (!line.isEmpty()) paths << QString::fromUtf8(line);
      }
      if (!paths.isEmpty()) emit filesReceived(paths);
    });
  }
}

}  // namespace tavlin
