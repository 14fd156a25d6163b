// One running Folioquell per user and settings file: a later start hands its file names to the running
// window over a local socket in the user's runtime folder, instead of opening a second window.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

class xInstanceLink : public QObject
{
    Q_OBJECT
public:
    // settings_path names the settings file the run uses: runs on other settings (another user, a test's
    // private home) never meet.
    explicit xInstanceLink(const QString &settings_path, QObject *parent = nullptr);
    ~xInstanceLink() override;

    // The socket's path: the user's runtime folder, "folioquell-", a digest of the settings path, ".socket".
    static QString SocketPath(const QString &settings_path);

    // Makes this process the running one: takes the lock beside the socket and listens. False when
    // another running process holds it (a lock left by a process that is gone is taken over).
    bool Claim();
    bool Claimed() const { return claimed_; }
    // Hands the files (absolute names) to the running process and waits until it has taken them; an empty
    // list only asks it to raise its window. False when none answered within timeout_ms.
    bool HandOver(const QStringList &files, int timeout_ms);

signals:
    // Another start handed these files over (empty: it only asked for the window).
    void FilesHandedOver(const QStringList &files);

private:
    void Accept();
    void Read(QLocalSocket *socket);

    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
    bool claimed_ = false;
};
