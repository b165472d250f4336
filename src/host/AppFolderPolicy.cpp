#include "host/AppFolderPolicy.h"

#include <QFileInfo>

namespace orbiclock {

AppFolderPolicy::AppFolderPolicy(const QString& appDir)
    : AppFolderPolicy(QStringList{appDir})
{
}

AppFolderPolicy::AppFolderPolicy(const QStringList& folders)
{
    for (const QString& folder : folders) {
        if (!folder.isEmpty())
            m_folders.append(Folder{folder, QFileInfo(folder).canonicalFilePath()});
    }
}

QString AppFolderPolicy::canonicalOf(const Folder& folder) const
{
    if (!folder.canonical.isEmpty())
        return folder.canonical;
    // Only a full path is looked up again: a relative one would depend on the working folder.
    return QFileInfo(folder.given).isAbsolute() ? QFileInfo(folder.given).canonicalFilePath() : QString();
}

QString AppFolderPolicy::canonicalAppDir() const
{
    return m_folders.isEmpty() ? QString() : canonicalOf(m_folders.front());
}

QString AppFolderPolicy::describeFolders() const
{
    QStringList names;
    for (const Folder& folder : m_folders) {
        const QString canonical = canonicalOf(folder);
        names.append(canonical.isEmpty() ? folder.given : canonical);
    }
    names.removeDuplicates();
    return names.join(QStringLiteral(" or "));
}

bool AppFolderPolicy::allows(const QUrl& url) const
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return true;
    if (scheme != QLatin1String("file"))
        return false;
    // A host part names another machine's share; "localhost" is this one.
    if (url.host().isEmpty())
        return allowsFile(url.toLocalFile());
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return false;
    QUrl local = url;
    local.setHost(QString());
    return allowsFile(local.toLocalFile());
}

bool AppFolderPolicy::allowsFile(const QString& localPath) const
{
    if (localPath.isEmpty())
        return false;
    const QFileInfo file(localPath);
    if (!file.isAbsolute())
        return false;
    // The canonical path has every link and ".." resolved; it is empty for a missing file.
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    for (const Folder& folder : m_folders) {
        const QString root = canonicalOf(folder);
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace orbiclock
