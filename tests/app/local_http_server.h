// A small HTTP server on a free loopback port for the banner strip's tests: answers GET requests
// from a table of pages (text/html) and records what was asked.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer {
 public:
  LocalHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
      }
    });
  }

  bool IsListening() const { return server_.isListening(); }
  // "127.0.0.1:PORT", as ZAZAV_BANNER_HOST takes it.
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
  QString Url(const QString& path) const { return "http://" + Host() + path; }

  // Serves `html` for requests of `path` (query included when the request has one).
  void SetPage(const QString& path, const QByteArray& html) { pages_[path] = html; }
  // Request targets in the order they came, the favicon's left out.
  QStringList Requests() const { return requests_; }

 private:
  void Serve(QTcpSocket* socket) {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (!request.contains("\r\n\r\n")) {
      socket->setProperty("request", request);
      return;
    }
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString target = line.size() >= 2 ? QString::fromLatin1(line[1]) : QString();
    if (target != QStringLiteral("/favicon.ico")) requests_ << target;
    const auto page = pages_.constFind(target);
    const QByteArray body = page != pages_.cend() ? *page : QByteArray("not here");
    socket->write(page != pages_.cend() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n");
    socket->write("Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n");
    socket->write("Connection: close\r\n");
    socket->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QString, QByteArray> pages_;
  QStringList requests_;
};
