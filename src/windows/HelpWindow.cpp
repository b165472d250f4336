/*
 * A help viewer window: a text browser over local HTML pages with Contents, Back, Forward and
 * Close buttons. showPage loads a page and records the contents page. showMissingHelp replaces the
 * view with a notice and clears the history. The m_missing flag links the two so that the next
 * page is reloaded. updateButtons runs after each of these and whenever the browser's history
 * changes, enabling each button only when its action can do something.
 */
#include "windows/HelpWindow.h"

#include "windows/ReadablePalette.h"
#include "windows/TabChain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace orbiclock {
namespace {

QUrl fileUrl(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    // This is a top-level window of its own, not a child drawn inside its parent.
    setWindowTitle(QStringLiteral("Orbiclock Help"));
    // Closing the settings window ends the program even while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(720, 600);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    // Links inside the bundle open in this browser; external links are passed to the desktop.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);
    m_browser->setAccessibleName(QStringLiteral("Help page"));
    new BacktabLeaves(m_browser);

    m_btnContents = new QPushButton(QStringLiteral("C&ontents"), this);
    m_btnBack = new QPushButton(QStringLiteral("&Back"), this);
    m_btnForward = new QPushButton(QStringLiteral("&Forward"), this);
    m_btnClose = new QPushButton(QStringLiteral("&Close"), this);
    m_btnContents->setObjectName(QStringLiteral("btnContents"));
    m_btnBack->setObjectName(QStringLiteral("btnBack"));
    m_btnForward->setObjectName(QStringLiteral("btnForward"));
    m_btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnContents);
    buttons->addWidget(m_btnBack);
    buttons->addWidget(m_btnForward);
    buttons->addStretch(1);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    // Top to bottom, as the window reads; Escape closes help as it closes a dialog.
    setTabChain({m_btnContents, m_btnBack, m_btnForward, m_btnClose, m_browser});
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    keepReadable(this);

    connect(m_btnContents, &QPushButton::clicked, this, [this] {
        // With no contents page, as after the missing-help notice, the button does nothing;
        // updateButtons also keeps it disabled.
        if (!m_contents.empty())
            m_browser->setSource(fileUrl(m_contents));
    });
    connect(m_btnBack, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_btnForward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::historyChanged, this, &HelpWindow::updateButtons);
    updateButtons();
}

void HelpWindow::showPage(const std::filesystem::path& page, const std::filesystem::path& contents)
{
    m_contents = contents;
    // The flag is read and cleared in one step, so only the first page after a notice forces a
    // reload.
    const bool wasMissing = std::exchange(m_missing, false);
    m_browser->setSource(fileUrl(page));
    if (wasMissing) // the browser still holds the last page's address and would not load it again
        m_browser->reload();
    updateButtons();
}

void HelpWindow::showEvent(QShowEvent* event)
{
    // The first time, in the middle of the screen; afterwards where the user left it.
    if (!m_placed) {
        m_placed = true;
        // screen() can be null before the window is placed on one; it then stays where the system
        // put it.
        if (const QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
    }
    QWidget::showEvent(event);
}

void HelpWindow::showMissingHelp(const std::filesystem::path& bundle)
{
    // An empty contents path disables the Contents button while the notice is shown.
    m_contents.clear();
    m_missing = true;
    m_browser->setHtml(QStringLiteral("<h2>Help is not installed</h2><p>The help pages were not found in "
                                      "<code>%1</code>. They are part of the program's folder; installing "
                                      "Orbiclock again puts them back.</p>")
                           .arg(QString::fromStdString(bundle.string()).toHtmlEscaped()));
    // Clearing the history keeps Back from returning to a page the notice replaced.
    m_browser->clearHistory();
    updateButtons();
}

std::filesystem::path HelpWindow::currentPage() const
{
    // While the notice is shown, the browser's source still names the last page, so the flag
    // decides instead.
    if (m_missing)
        return {};
    const QUrl source = m_browser->source();
    // Any non-file address, such as an external link or none at all, counts as no page.
    if (!source.isLocalFile())
        return {};
    return std::filesystem::path(source.toLocalFile().toStdString());
}

void HelpWindow::updateButtons()
{
    m_btnContents->setEnabled(!m_contents.empty());
    m_btnBack->setEnabled(m_browser->isBackwardAvailable());
    m_btnForward->setEnabled(m_browser->isForwardAvailable());
}

} // namespace orbiclock
