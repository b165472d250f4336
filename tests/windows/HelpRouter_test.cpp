// Help requests: context numbers to topics, the shipped pages, missing pages, and how a request finds
// its context and its router.

#include "windows/HelpRouter.h"

#include "support/TempFolder.h"
#include "windows/HelpWindow.h"

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

// The help pages in the source tree, read in place through the ORBICLOCK_SOURCE_DIR macro.
const fs::path kShippedHelp = fs::path(ORBICLOCK_SOURCE_DIR) / "assets" / "help";

// Reads the whole file as bytes; if the file cannot be opened the result is empty, which the
// callers turn into a failed assertion.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A context number and the topic whose page it should open.
struct TopicCase {
    const char* name;
    int context;
    const char* topic;
};

TEST(HelpRouter, EveryContextNumberShowsItsTopicPage)
{
    // Only 0, 40, 50 and 60 have topics of their own; any other number, including a neighbour such
    // as 41 and negatives, falls back to Overview.
    const TopicCase cases[] = {
        {"overview", 0, "Overview"},           {"mainWindow", 40, "Configuration"},
        {"properties", 50, "City_Properties"}, {"citySelection", 60, "City_Selection"},
        {"unlisted", 70, "Overview"},          {"negative", -1, "Overview"},
        {"neighbour", 41, "Overview"},
    };
    HelpRouter router;
    // The router is given the folder; pages are looked up inside it as the topic name plus ".htm",
    // as the currentPage check shows.
    router.setHelpFile(kShippedHelp);
    for (const auto& c : cases) {
        EXPECT_EQ(HelpRouter::topicForContext(c.context).toStdString(), c.topic) << c.name;
        EXPECT_TRUE(router.HelpRouterHelp(c.context)) << c.name;
        ASSERT_NE(router.helpWindow(), nullptr);
        EXPECT_TRUE(router.helpWindow()->isVisible()) << c.name;
        EXPECT_EQ(router.helpWindow()->currentPage(), kShippedHelp / (std::string(c.topic) + ".htm")) << c.name;
        // A non-empty browser proves the page was actually loaded, not just recorded as current.
        EXPECT_FALSE(router.helpWindow()->browser()->toPlainText().isEmpty()) << c.name;
    }
    // Closing only hides the window: helpWindow() is still dereferenced afterwards.
    router.closeHelpWindow();
    EXPECT_FALSE(router.helpWindow()->isVisible());
}

TEST(HelpRouter, AMissingPageShowsTheOverviewAndNoPagesAtAllANotice)
{
    const testsupport::TempFolder temp("orbiclock-help-missing");
    const fs::path& bundle = temp.path();
    fs::copy_file(kShippedHelp / "Overview.htm", bundle / "Overview.htm");

    HelpRouter router;
    router.setHelpFile(bundle);
    // A topic whose page is missing falls back to the overview in the same bundle.
    EXPECT_EQ(router.pageForTopic("City_Properties"), bundle / "Overview.htm");
    router.HelpRouterHelp(50);
    EXPECT_EQ(router.helpWindow()->currentPage(), bundle / "Overview.htm");

    fs::remove(bundle / "Overview.htm");
    // With no pages at all the lookup gives an empty path; the request still succeeds but shows a
    // notice instead of a page.
    EXPECT_TRUE(router.pageForTopic("City_Properties").empty());
    EXPECT_TRUE(router.HelpRouterHelp(50));
    EXPECT_TRUE(router.helpWindow()->currentPage().empty());
    EXPECT_TRUE(router.helpWindow()->browser()->toPlainText().contains("not installed"));

    // The pages come back: the same page shows again instead of the notice.
    fs::copy_file(kShippedHelp / "Overview.htm", bundle / "Overview.htm");
    // The lookup runs again on each request, so restored pages show without resetting the router.
    router.HelpRouterHelp(50);
    EXPECT_EQ(router.helpWindow()->currentPage(), bundle / "Overview.htm");
    EXPECT_FALSE(router.helpWindow()->browser()->toPlainText().contains("not installed"));

    HelpRouter unset; // before the main window has set the help file
    // Without a help file the request still returns true and shows the window with no page.
    EXPECT_TRUE(unset.HelpRouterHelp(40));
    EXPECT_TRUE(unset.helpWindow()->currentPage().empty());
}

TEST(HelpPages, ShippedPagesLinkOnlyToPagesThatExistAndCreditTheirSources)
{
    // Captures link targets without anchors or colons, so external schemes and in-page jumps are
    // not checked against the folder.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
    for (const char* page : {"Overview.htm", "Configuration.htm", "City_Properties.htm", "City_Selection.htm"}) {
        const std::string text = readFile(kShippedHelp / page);
        ASSERT_FALSE(text.empty()) << page;
        auto matches = link.globalMatch(QString::fromStdString(text));
        while (matches.hasNext()) {
            const std::string target = matches.next().captured(1).toStdString();
            EXPECT_TRUE(fs::is_regular_file(kShippedHelp / target)) << page << " links to " << target;
        }
    }
    // The overview must name each data source and licence listed below.
    const std::string overview = readFile(kShippedHelp / "Overview.htm");
    for (const char* credit : {"GeoNames", "CC BY 4.0", "IANA time zone database", "Natural Earth", "public domain"})
        EXPECT_NE(overview.find(credit), std::string::npos) << credit;
}

TEST(HelpContext, FirstNonZeroNumberUpToTheWindow)
{
    QWidget owner; // a window with its own number, which a dialog of its own must not inherit
    HelpRouter::setHelpContext(&owner, 40);
    QDialog dialog(&owner);
    HelpRouter::setHelpContext(&dialog, 60);
    auto* group = new QGroupBox(&dialog);
    auto* inGroup = new QPushButton(group);
    auto* ownNumber = new QPushButton(group);
    HelpRouter::setHelpContext(ownNumber, 70);
    QDialog bare(&owner);
    auto* inBare = new QPushButton(&bare);

    // A button without a number of its own takes the nearest ancestor's: the dialog's 60, reached
    // through the group box.
    EXPECT_EQ(HelpRouter::helpContextFor(inGroup), 60);
    EXPECT_EQ(HelpRouter::helpContextFor(ownNumber), 70);
    EXPECT_EQ(HelpRouter::helpContextFor(group), 60);
    // The bare dialog is a window itself, so the search ends there with 0 and never reaches the
    // owner's 40.
    EXPECT_EQ(HelpRouter::helpContextFor(inBare), 0) << "the search stops at the window";
    EXPECT_EQ(HelpRouter::helpContextFor(&owner), 40);
}

TEST(HelpContext, RequestsReachTheRouterOfTheOwningWindowOrOfAnyTopLevelWindow)
{
    QWidget mainWindow;
    // The router is a child of the main window; routerFor climbs from the button through its
    // dialog to find it.
    auto* router = new HelpRouter(&mainWindow);
    router->setHelpFile(kShippedHelp);
    QDialog child(&mainWindow);
    auto* button = new QPushButton(&child);
    EXPECT_EQ(HelpRouter::routerFor(button), router);
    EXPECT_TRUE(HelpRouter::requestHelp(button, 60));
    EXPECT_EQ(router->helpWindow()->currentPage(), kShippedHelp / "City_Selection.htm");

    QDialog ownerless; // as the message dialog is: owned by nobody
    // A dialog without a parent still reaches the router living under a top-level window.
    EXPECT_EQ(HelpRouter::routerFor(&ownerless), router);
    router->closeHelpWindow();

    // Once the router is deleted, no router remains: the lookup gives null and requestHelp reports
    // false.
    delete router;
    EXPECT_EQ(HelpRouter::routerFor(&ownerless), nullptr);
    EXPECT_FALSE(HelpRouter::requestHelp(&ownerless, 0));
}

TEST(HelpWindow, NavigatesBetweenPagesAndNeverKeepsTheProgramRunning)
{
    HelpWindow window;
    // Closing the help window must not quit the application, even when it is the last window left.
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    // The second path is the contents page the Contents button goes to.
    window.showPage(kShippedHelp / "Configuration.htm", kShippedHelp / "Overview.htm");
    window.findChild<QPushButton*>("btnContents")->click();
    EXPECT_EQ(window.currentPage(), kShippedHelp / "Overview.htm");
    auto* back = window.findChild<QPushButton*>("btnBack");
    // Going to the contents pushed the previous page onto the back history.
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(window.currentPage(), kShippedHelp / "Configuration.htm");
    // After going back, the contents page is waiting ahead, so forward is enabled.
    EXPECT_TRUE(window.findChild<QPushButton*>("btnForward")->isEnabled());
}

} // namespace
} // namespace orbiclock
