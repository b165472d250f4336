/*
 * Wraps external X tools for tests, running each one through runTool with time limits and
 * collecting its exit code and output. X11Session starts Xvfb, which picks a free display itself,
 * and keeps it running. resize, screenshot and topLevelWindows then call xrandr, import, xwininfo
 * and xprop against that display, so they need the display() the constructor found. processAlive,
 * stopProcess and waitUntil handle processes the tests start themselves, and lockHolder reads a
 * process id from a lock file.
 */
#include "support/X11Session.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <csignal>
#include <thread>

namespace orbiclock::testing_x11 {

// Allows 30 s to start and 120 s to finish; on a start failure exitCode stays -1 and errors holds
// Qt's message.
ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    ToolRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        run.errors = process.errorString().toLocal8Bit();
        return run;
    }
    // Closes the tool's input so a program that reads stdin sees end of input instead of waiting
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        // After a timeout the tool is killed and given 5 s to be reaped; output is then discarded.
        process.kill();
        process.waitForFinished(5000);
        run.errors = "timed out";
        return run;
    }
    // A crash reports -1, so callers that compare against 0 treat it as a failure.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// The condition is tried before the deadline is checked, so even a zero limit gives one try; the
// return can come up to half a second past the limit.
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

bool X11Window::hasProperty(const char* name, const char* value) const
{
    for (const QByteArray& line : properties.split('\n')) {
        // Requires the name to be followed directly by '(', as in xprop's "NAME(TYPE) = …", so the
        // name cannot match as a prefix of a longer one; value is matched anywhere on the line.
        if (line.startsWith(QByteArray(name) + '(') && line.contains(value))
            return true;
    }
    return false;
}

X11Session::X11Session(int width, int height)
    : m_server(std::make_unique<QProcess>())
{
    // -displayfd 1: the server picks a free display and writes its number to standard output when
    // it accepts connections.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // If Xvfb cannot start, m_display stays empty and every later tool call gets an empty display.
    if (!m_server->waitForStarted(30000))
        return;
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Output is accumulated until a full line arrives, for at most 60 s, and the loop stops early
    // if the server exits.
    while (!number.contains('\n') && std::chrono::steady_clock::now() < deadline
           && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(500);
        number += m_server->readAllStandardOutput();
    }
    if (number.contains('\n'))
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

X11Session::~X11Session()
{
    // SIGTERM first with 10 s to exit, then SIGKILL with 5 s more.
    if (m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(10000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
}

QByteArray X11Session::resize(int width, int height) const
{
    // Timings do not matter to Xvfb; xrandr only needs a well-formed mode line.
    const QString mode = QStringLiteral("orbiclock%1x%2").arg(width).arg(height);
    const QStringList display {QStringLiteral("-d"), m_display};
    // The steps run in order: define the mode, attach it to the output "screen", then size the
    // framebuffer and switch to it. For 800×600 the mode line is 60 800 820 840 860 600 603 606
    // 609.
    const QList<QStringList> steps {
        {QStringLiteral("--newmode"), mode, QStringLiteral("60"), QString::number(width), QString::number(width + 20),
         QString::number(width + 40), QString::number(width + 60), QString::number(height), QString::number(height + 3),
         QString::number(height + 6), QString::number(height + 9)},
        {QStringLiteral("--addmode"), QStringLiteral("screen"), mode},
        {QStringLiteral("--fb"), QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("--output"),
         QStringLiteral("screen"), QStringLiteral("--mode"), mode, QStringLiteral("--pos"), QStringLiteral("0x0")},
    };
    for (const QStringList& step : steps) {
        const ToolRun run = runTool(QStringLiteral("xrandr"), display + step);
        // The first failing step stops the sequence and its command line and stderr are returned.
        if (run.exitCode != 0)
            return "xrandr " + step.join(QLatin1Char(' ')).toUtf8() + ": " + run.errors;
    }
    return {};
}

QImage X11Session::screenshot() const
{
    // The XXXXXX template gives a unique name; the file is closed so import can write to it, and
    // QTemporaryFile deletes it when it goes out of scope.
    QTemporaryFile file(QStringLiteral("orbiclock-shot-XXXXXX.png"));
    if (!file.open())
        return {};
    file.close();
    const ToolRun run = runTool(QStringLiteral("import"), {QStringLiteral("-display"), m_display,
                                                          QStringLiteral("-window"), QStringLiteral("root"),
                                                          QStringLiteral("png:") + file.fileName()});
    if (run.exitCode != 0)
        return {};
    QImage image(file.fileName(), "PNG");
    // If loading failed, the image is null and the converted result is null too; RGB32 makes
    // pixel() return 0xFFRRGGBB.
    return image.convertToFormat(QImage::Format_RGB32);
}

std::vector<X11Window> X11Session::topLevelWindows() const
{
    std::vector<X11Window> windows;
    // -children lists only the root window's direct children, so nested windows are not included.
    const ToolRun tree = runTool(QStringLiteral("xwininfo"),
                                 {QStringLiteral("-display"), m_display, QStringLiteral("-root"),
                                  QStringLiteral("-children")});
    // A child line: `     0x20001c "title": ("res" "class")  1280x1024+0+0  +0+0`
    static const QRegularExpression line(
        QStringLiteral(R"RE(^\s+(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\)).*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\S+$)RE"));
    for (const QByteArray& text : tree.output.split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromLocal8Bit(text));
        if (!match.hasMatch())
            continue;
        X11Window window;
        window.id = match.captured(1);
        window.title = match.captured(2);
        // Captures 5 and 6 are x and y, 3 and 4 are width and height.
        window.geometry = QRect(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(3).toInt(),
                                match.captured(4).toInt());
        // Runs one xprop process per window.
        window.properties = runTool(QStringLiteral("xprop"), {QStringLiteral("-display"), m_display,
                                                              QStringLiteral("-id"), window.id})
                                .output;
        static const QRegularExpression pidLine(QStringLiteral(R"(_NET_WM_PID\(CARDINAL\) = (\d+))"));
        const QRegularExpressionMatch pid = pidLine.match(QString::fromLocal8Bit(window.properties));
        if (pid.hasMatch())
            window.pid = pid.captured(1).toLongLong();
        windows.push_back(window);
    }
    return windows;
}

bool processAlive(qint64 pid)
{
    // kill with signal 0 only tests whether the process exists and can be signalled.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state letter follows the command name in parentheses.
    const QByteArray text = stat.readAll();
    // Uses the last ')' because the command name itself may contain parentheses; the state letter
    // comes two bytes later.
    const qsizetype close = text.lastIndexOf(')');
    // Text in an unexpected layout counts as alive; only state 'Z' counts as gone.
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) != 'Z';
}

void stopProcess(qint64 pid, std::chrono::seconds grace)
{
    if (!processAlive(pid))
        return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Polls every half second; after SIGKILL it does not wait for the process to go.
    if (!waitUntil([pid] { return !processAlive(pid); }, grace))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

qint64 lockHolder(const QString& lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A first line that is not a number also gives 0.
    return file.readLine().trimmed().toLongLong();
}

unsigned pixelRgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

} // namespace orbiclock::testing_x11
