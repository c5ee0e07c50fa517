#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace quillon::app {

// URLs handed to a second process (a sign-in callback opened through the desktop's scheme handler) go
// to the instance already running, over a local socket only this user can reach; the receiver also
// checks the peer's uid. The URLs stay untrusted: their handler validates them.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's name under $XDG_RUNTIME_DIR (tests pass their own).
    explicit SingleInstance(QString name = QStringLiteral("quillon-url"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when a running instance took the URLs (this process may then exit).
    bool forwardToRunningInstance(const QStringList& urls, int timeoutMs = 1000) const;
    // Starts receiving; false when the socket could not be set up.
    bool listen();

    std::function<void(const QString& url)> onURL;

private:
    void accept();

    QString name_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace quillon::app
