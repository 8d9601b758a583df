#pragma once
// A display that refuses its first connections, as an X server resetting between two
// clients does (it drops them with their setup unread: the client reads "Connection reset
// by peer"), and passes every later one through to a real server. It listens on the
// abstract socket of a display number of its own, where Xlib looks first.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class RefusingDisplay {
public:
    /// Refuses the first `refusals` connections, then forwards to `target` (":N").
    RefusingDisplay(const std::string& target, int refusals) : _target(target.substr(1)), _refusals(refusals) {
        for (int n = 4000; n < 4100 && _listener < 0; ++n) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const Address at(std::to_string(n));
            if (fd >= 0 && bind(fd, at.get(), at.length) == 0 && listen(fd, 8) == 0) {
                _listener = fd;
                _display = ":" + std::to_string(n);
            } else if (fd >= 0) {
                close(fd);
            }
        }
        if (_listener >= 0) _server = std::thread([this] { serve(); });
    }
    ~RefusingDisplay() {
        _stop = true;
        if (_server.joinable()) _server.join();
        for (std::thread& t : _pumps) t.join();
        if (_listener >= 0) close(_listener);
    }
    RefusingDisplay(const RefusingDisplay&) = delete;
    RefusingDisplay& operator=(const RefusingDisplay&) = delete;

    /// ":N", or empty when no display number could be had.
    const std::string& display() const { return _display; }

private:
    /// The abstract socket of display number `number`.
    struct Address {
        sockaddr_un un{};
        socklen_t length = 0;
        explicit Address(const std::string& number) {
            un.sun_family = AF_UNIX;
            const std::string path = std::string(1, '\0') + "/tmp/.X11-unix/X" + number;
            path.copy(un.sun_path, path.size());
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
        }
        const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&un); }
    };

    /// Waits at most 100 ms for `fd` to be readable, so that every loop sees _stop.
    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 100) == 1;
    }

    void serve() {
        while (!_stop) {
            if (!readable(_listener)) continue;
            const int client = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (_refusals > 0) {
                --_refusals;
                // Closed with the client's setup unread, the client's next read fails.
                while (!_stop && !readable(client)) continue;
                char first = 0;
                [[maybe_unused]] const ssize_t n = read(client, &first, 1);
                close(client);
                continue;
            }
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const Address target(_target);
            if (server < 0 || connect(server, target.get(), target.length) != 0) {
                close(client);
                if (server >= 0) close(server);
                continue;
            }
            _pumps.emplace_back([this, client, server] { pump(client, server); });
        }
    }

    /// Copies bytes both ways until either side closes.
    void pump(int a, int b) {
        char buf[16384];
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        while (!_stop) {
            if (poll(p, 2, 100) <= 0) continue;
            bool open = true;
            for (int i = 0; i < 2 && open; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = read(p[i].fd, buf, sizeof buf);
                open = n > 0 && write(p[1 - i].fd, buf, static_cast<std::size_t>(n)) == n;
            }
            if (!open) break;
        }
        close(a);
        close(b);
    }

    std::string _target;
    std::atomic<int> _refusals;
    std::atomic<bool> _stop{false};
    int _listener = -1;
    std::string _display;
    std::thread _server;
    std::vector<std::thread> _pumps;
};

}  // namespace test_support
