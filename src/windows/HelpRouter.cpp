/*
 * Routes help requests to one router and its help window. Widgets carry a context number as a
 * dynamic property. F1 and requestHelp find that number by walking from the focused control up to
 * its window, and find a router by walking up the parents, then the top-level windows. The router
 * maps the number to a topic, the topic to an .htm page with a fallback to the overview, and shows
 * it. The help window is created on the first request and kept afterwards.
 */
#include "windows/HelpRouter.h"

#include "windows/HelpWindow.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace orbiclock {
namespace {

constexpr const char* kHelpContextProperty = "orbiclockHelpContext";
const QString kOverview = QStringLiteral("Overview");

bool isFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

HelpRouter::HelpRouter(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("HelpRouter"));
}

HelpRouter::~HelpRouter() = default;

QString HelpRouter::topicForContext(int context)
{
    switch (context) {
    case kMainWindowContext: return QStringLiteral("Configuration");
    case kLocationPropertiesContext: return QStringLiteral("City_Properties");
    case kSelectCityContext: return QStringLiteral("City_Selection");
    default: return kOverview;
    }
}

std::filesystem::path HelpRouter::pageForTopic(const QString& topic) const
{
    // Without a bundle folder no page can be found, so the empty path makes the caller show the
    // missing-help notice.
    if (m_helpFile.empty())
        return {};
    const std::filesystem::path page = m_helpFile / (topic + QStringLiteral(".htm")).toStdString();
    if (isFile(page))
        return page;
    const std::filesystem::path overview = m_helpFile / (kOverview + QStringLiteral(".htm")).toStdString();
    if (isFile(overview))
        return overview;
    return {};
}

bool HelpRouter::HelpRouterHelp(int context)
{
    if (!m_window)
        m_window = std::make_unique<HelpWindow>();
    const std::filesystem::path page = pageForTopic(topicForContext(context));
    if (page.empty())
        m_window->showMissingHelp(m_helpFile);
    else
        m_window->showPage(page, pageForTopic(kOverview));

    // A modal dialog blocks every window it does not own; help asked for from inside one must sit on
    // top of it to be usable, so it becomes modal itself until it is closed.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted =
        modal != nullptr && modal != m_window.get() ? Qt::ApplicationModal : Qt::NonModal;
    // Qt ignores a modality change on a visible window, so the window is hidden before the change;
    // show() below brings it back.
    if (m_window->windowModality() != wanted) {
        m_window->hide();
        m_window->setWindowModality(wanted);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

void HelpRouter::closeHelpWindow()
{
    if (m_window)
        m_window->close();
}

void HelpRouter::setHelpContext(QWidget* widget, int context)
{
    widget->setProperty(kHelpContextProperty, context);
}

int HelpRouter::helpContext(const QWidget* widget)
{
    const QVariant value = widget->property(kHelpContextProperty);
    return value.isValid() ? value.toInt() : 0;
}

int HelpRouter::helpContextFor(const QWidget* origin)
{
    for (const QWidget* w = origin; w != nullptr; w = w->parentWidget()) {
        if (const int context = helpContext(w); context != 0)
            return context;
        // The walk stops at the window, so a dialog never inherits the context of the window that
        // opened it.
        if (w->isWindow())
            break;
    }
    return 0;
}

HelpRouter* HelpRouter::routerFor(const QWidget* origin)
{
    for (const QWidget* w = origin; w != nullptr; w = w->parentWidget())
        if (auto* router = w->findChild<HelpRouter*>(QString(), Qt::FindDirectChildrenOnly))
            return router;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (auto* router = w->findChild<HelpRouter*>(QString(), Qt::FindDirectChildrenOnly))
            return router;
    return nullptr;
}

bool HelpRouter::requestHelp(const QWidget* origin, int context)
{
    HelpRouter* router = routerFor(origin);
    return router != nullptr && router->HelpRouterHelp(context);
}

void HelpRouter::attachF1(QWidget* window)
{
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, window, [window] {
        const QWidget* focus = QApplication::focusWidget();
        // When focus is in another window or nowhere, the window's own context chain is used.
        const QWidget* origin = focus != nullptr && focus->window() == window ? focus : window;
        requestHelp(window, helpContextFor(origin));
    });
}

} // namespace orbiclock
