#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace orbiclock {

/// Which URLs the desktop page may load: regular files inside the allowed folders (the application
/// folder; installed, the shipped files' folder and the user's outputs folder), judged after every
/// symbolic link is followed, and inline data URLs. Nothing from the network, no other file.
class AppFolderPolicy {
public:
    /// One folder, resolved to its canonical path once; a folder that does not exist allows nothing.
    explicit AppFolderPolicy(const QString& appDir);
    /// Several folders, each resolved once; one that does not exist yet is resolved again when asked,
    /// so that an outputs folder created after the host started is allowed from then on.
    explicit AppFolderPolicy(const QStringList& folders);

    /// True when the page may load `url`.
    bool allows(const QUrl& url) const;
    /// True when `localPath` names an existing regular file inside one of the folders.
    bool allowsFile(const QString& localPath) const;
    /// The first folder's canonical path, without a trailing slash; empty when it does not exist.
    QString canonicalAppDir() const;
    /// Every folder's canonical path (or its path as given while it does not exist), for messages.
    QString describeFolders() const;

private:
    struct Folder {
        QString given;
        QString canonical;
    };
    QString canonicalOf(const Folder& folder) const;

    QList<Folder> m_folders;
};

} // namespace orbiclock
