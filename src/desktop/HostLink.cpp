/*
 * Sends one line to the desktop host over a Unix stream socket and reads its one-line answer
 * within a deadline. The reply starts empty and fills in step by step: connected becomes true only
 * after connect succeeds, answer only once a full line arrives, so each early return shows how far
 * the exchange got.
 */
#include "desktop/HostLink.h"

#include "base/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orbiclock {

namespace {

// Bytes taken without a line end; past this the wait stops with no answer.
constexpr std::size_t kMaxAnswer = 256;

} // namespace

HostReply sendHostCommand(const std::filesystem::path& socket, std::string_view command,
                          std::chrono::milliseconds timeout)
{
    HostReply reply;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string name = socket.string();
    // sun_path must hold the path and its null byte; a longer path returns a reply that is not
    // connected.
    if (name.size() >= sizeof address.sun_path)
        return reply;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);

    const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return reply;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return reply;
    reply.connected = true;

    std::string line(command);
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        // MSG_NOSIGNAL turns a closed host into an error return instead of SIGPIPE; the loop
        // resends whatever a partial send left.
        const ssize_t sent = ::send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return reply;
        }
        rest.remove_prefix(static_cast<std::size_t>(sent));
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string answer;
    for (;;) {
        // Recomputed each pass, so retries after EINTR or short reads never wait past the single
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return reply;
        pollfd waiting {fd.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the time ran out; answer stays empty while connected stays true.
        if (ready <= 0)
            return reply;
        char buffer[64];
        const ssize_t count = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero bytes means the host closed without ending a line.
        if (count <= 0)
            return reply;
        answer.append(buffer, static_cast<std::size_t>(count));
        // Bytes after the first line end are dropped.
        if (const std::size_t end = answer.find('\n'); end != std::string::npos) {
            reply.answer = answer.substr(0, end);
            return reply;
        }
        if (answer.size() > kMaxAnswer)
            return reply;
    }
}

} // namespace orbiclock
