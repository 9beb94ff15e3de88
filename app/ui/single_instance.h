#pragma once
// One running program per user: a later start hands its file to the running program
// through a local socket and ends; the running one opens it as if it had been dropped.
#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace tavlin {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // The socket name of the user's running program on this display ("tavlin-", the user's
  // id and the display).
  static QString DefaultName();

  explicit SingleInstance(QString name = DefaultName(), QObject* parent = nullptr);

  // Sends the paths (made absolute) to a running program; false when none answers.
  bool ForwardToRunning(const QStringList& paths, int timeoutMs = 2000) const;
  // Becomes the running program; false when the name cannot be taken.
  bool Listen();
  bool listening() const { return server_.isListening(); }

 signals:
  void filesReceived(const QStringList& paths);

 private:
  void TakeConnection();

  QString name_;
  QLocalServer server_;
};

}  // namespace tavlin
