// Opens every window the way the settings program does (same application object, same choice of
// platform) and reports, one line each, the platform Qt chose and whether each window was shown
// on screen by the compositor. Run by WindowsWayland_test under a Wayland compositor.
//
//   WaylandWindowsProbe <scratch folder>

#include "windows/HelpWindow.h"
#include "windows/NewMsgDlg.h"
#include "windows/OrbiclockApplication.h"
#include "windows/TdlgMain.h"
#include "windows/TfmLocationProperties.h"
#include "windows/TfmSelectCity.h"

#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "support/TestLocationDatabase.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    using namespace orbiclock;
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: WaylandWindowsProbe <scratch folder>\n");
        return 2;
    }
    const fs::path dir = argv[1];
    chooseHeadlessPlatformIfNeeded();
    OrbiclockApplication app(argc, argv);
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

    testing::createLocationDatabase(dir / "data", 8);
    const FixedClock clock{encodeDate(2024, 6, 1) + 0.5};
    MainWindowServices services{AppPaths(dir / "Orbiclock", PathEnvironment{})};
    services.clock = &clock;
    services.screen = ScreenSize{1280, 1024};
    TdlgMain main(services);
    main.FormCreate();
    const fs::path appDir = ORBICLOCK_APP_DIR;
    TfmLocationProperties properties(AppPaths(appDir / "Orbiclock", PathEnvironment{}));
    TfmSelectCity selection(appDir / "data" / "Cities.db");
    const auto message = CreateMessageDialog(QStringLiteral("Unable to write"), MessageKind::Error, {DialogButton::OK}, 0);
    HelpWindow help;

    for (QWidget* w : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&properties),
                       static_cast<QWidget*>(&selection), static_cast<QWidget*>(message.get()),
                       static_cast<QWidget*>(&help)}) {
        w->show();
        const bool exposed = QTest::qWaitForWindowExposed(w, 60000);
        std::printf("window \"%s\" exposed %s size %dx%d\n", qPrintable(w->windowTitle()), exposed ? "yes" : "no",
                    w->width(), w->height());
        std::fflush(stdout);
    }
    return 0;
}
