/*
 * Holds the wallpaper page to the address given to `open` and turns away what it asks of the user
 * or the system. Permission, file system, protocol handler and full screen requests are refused as
 * they arrive, dialogs get no answer, and only script errors reach the log, up to a fixed count
 * for the page's life.
 */
#include "host/DesktopPage.h"

#include "host/HostLog.h"

#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

namespace orbiclock {

namespace {

/// Script errors are reported up to this many times; a page that fails on every tick would
/// otherwise fill the session log.
constexpr int kMaxReportedMessages = 20;

QUrl withoutFragment(const QUrl& url)
{
    // Drops the part after '#', so "page.html#a" and "page.html" count as the same page.
    return url.adjusted(QUrl::RemoveFragment);
}

} // namespace

DesktopPage::DesktopPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    setAudioMuted(true);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
}

void DesktopPage::open(const QUrl& page)
{
    // Set before `setUrl`, because the load it starts passes through `acceptNavigationRequest`,
    // which compares against this.
    m_page = withoutFragment(page);
    setUrl(page);
}

bool DesktopPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Frames inside the page are left to the request checks; the page itself stays what it is.
    if (!isMainFrame)
        return type != NavigationTypeLinkClicked && type != NavigationTypeFormSubmitted;
    const bool ownPage = withoutFragment(url) == m_page;
    // A link, a form, a redirect or a script navigation is refused even when it leads back to the
    // same page.
    return ownPage && (type == NavigationTypeTyped || type == NavigationTypeReload);
}

void DesktopPage::javaScriptAlert(const QUrl&, const QString&)
{
}

bool DesktopPage::javaScriptConfirm(const QUrl&, const QString&)
{
    // False answers the dialog as cancelled.
    return false;
}

bool DesktopPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

void DesktopPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceId)
{
    // The count never resets, so a page that fails on every tick stops being reported after the
    // twentieth error.
    if (level != ErrorMessageLevel || m_reportedMessages >= kMaxReportedMessages)
        return;
    ++m_reportedMessages;
    hostLog(QStringLiteral("script error in %1 line %2: %3").arg(sourceId).arg(lineNumber).arg(message));
}

QStringList DesktopPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    // An empty list means no file was chosen.
    return {};
}

} // namespace orbiclock
