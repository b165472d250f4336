#pragma once

#include "host/PageFileWatcher.h"
#include "host/AppFolderPolicy.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopState.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

class QLocalSocket;
class QWebEngineProfile;

namespace orbiclock {

class DesktopWindow;

/// The session's desktop: shows the saved state in a desktop window and answers the program's
/// commands on the session socket. Where the session has no layer behind the icons it says so once,
/// shows nothing and keeps answering, so the state is kept for a session that can show it.
class DesktopHost : public QObject {
    Q_OBJECT

public:
    /// `folders` are those the page and everything it loads must lie in (AppFolderPolicy).
    /// `stateFile` is the saved desktop state it shows (AppPaths::desktopStateFile).
    DesktopHost(const QStringList& folders, DesktopSession session, std::filesystem::path stateFile);
    ~DesktopHost() override;

    /// Listens on the session socket; where the session cannot show the desktop window it says so
    /// here. Returns false, with the reason in `error`, when the socket cannot be opened. Commands are
    /// answered once the event loop runs.
    bool listen(QString* error);
    /// Opens the desktop window on the saved state (nothing where the session cannot show it).
    void showDesktop();

private:
    void acceptConnections();
    void readCommands(QLocalSocket* socket);
    QByteArray execute(const QByteArray& command);
    DesktopState loadState() const;
    void showState();
    void showWatchedPage();

    DesktopSession m_session;
    std::filesystem::path m_stateFile;
    AppFolderPolicy m_policy;
    QString m_unavailableReason;
    QLocalServer m_server;
    PageFileWatcher m_watcher;
    QWebEngineProfile* m_profile = nullptr;      // child of this object, outlives the window
    std::unique_ptr<DesktopWindow> m_window;
    QString m_refusedPage;
};

} // namespace orbiclock
