// banner_page_server: a banner server for trying the application's web strip on one machine.
// Answers every GET on 127.0.0.1 with one HTML file (read again for each request, so edits show
// on the next start of the application) and prints the host to give the application.
//
//   banner_page_server PAGE.html [PORT]
//   ZAZAV_BANNER_HOST=127.0.0.1:PORT zazav
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace {

constexpr qint64 kMaxRequestHead = 16 * 1024;

void Answer(QTcpSocket* socket, const QString& pagePath) {
  QByteArray head = socket->property("head").toByteArray() + socket->readAll();
  if (!head.contains("\r\n\r\n")) {
    if (head.size() > kMaxRequestHead)
      socket->abort();
    else
      socket->setProperty("head", head);
    return;
  }
  const QByteArray requestLine = head.left(head.indexOf("\r\n"));
  QFile page(pagePath);
  QByteArray status = "200 OK";
  QByteArray body;
  if (!requestLine.startsWith("GET ")) {
    status = "405 Method Not Allowed";
  } else if (!page.open(QIODevice::ReadOnly)) {
    status = "500 Internal Server Error";
    body = "the page file cannot be read";
  } else {
    body = page.readAll();
  }
  std::printf("%s -> %s\n", requestLine.constData(), status.constData());
  std::fflush(stdout);
  socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" +
                "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
  socket->disconnectFromHost();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  bool portOk = true;
  const quint16 port = args.size() > 2 ? args[2].toUShort(&portOk) : 0;
  if (args.size() < 2 || args.size() > 3 || !portOk) {
    std::fprintf(stderr, "usage: banner_page_server PAGE.html [PORT]\n");
    return 2;
  }
  const QString pagePath = args[1];
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, port)) {
    std::fprintf(stderr, "banner_page_server: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  QObject::connect(&server, &QTcpServer::newConnection, [&server, pagePath] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QTcpSocket::readyRead, socket,
                       [socket, pagePath] { Answer(socket, pagePath); });
    }
  });
  std::printf("ZAZAV_BANNER_HOST=127.0.0.1:%u\n", server.serverPort());
  std::fflush(stdout);
  return app.exec();
}
