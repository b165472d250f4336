#include "windows/OrbiclockApplication.h"

#include <QDir>
#include <QFile>
#include <QIcon>

#include <cstdlib>

namespace orbiclock {

OrbiclockApplication::OrbiclockApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Every window carries the program's icon: from the application folder beside the executable, or,
    // installed, from the icon theme, where the package puts it under the program's id.
    QIcon icon = applicationIcon(QDir(applicationDirPath()).filePath(QStringLiteral("icons")));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("io.github.orbiclock.Orbiclock"));
    setWindowIcon(icon);
}

QIcon applicationIcon(const QString& folder)
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString file = QDir(folder).filePath(QStringLiteral("orbiclock-%1.png").arg(size));
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

bool OrbiclockApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (m_onError)
            m_onError(std::current_exception());
        return false;
    }
}

void chooseHeadlessPlatformIfNeeded()
{
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace orbiclock
