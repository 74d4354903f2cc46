#pragma once

// A small HTTP server on 127.0.0.1 for client tests: it answers every connection with the bytes
// of its current script, or misbehaves as the script says (drips, never answers, cuts the
// connection). One thread per connection; everything stops and is joined in the destructor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeHttpServer {
public:
    struct Script {
        std::string response;  // raw bytes sent back: status line, headers, body
        size_t dripBytes = 0;  // > 0: send this many bytes per dripIntervalMs
        int dripIntervalMs = 0;
        bool neverAnswer = false;                  // read the request, then keep the connection open, silent
        size_t cutAfterBytes = std::string::npos;  // reset the connection after this many bytes
    };

    // A whole answer with a Content-Length header.
    static std::string answer(int status, const std::string& body, const std::string& extraHeaders = "") {
        return "HTTP/1.1 " + std::to_string(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

    FakeHttpServer() {
        _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listen, SOMAXCONN) != 0)
            std::abort();
        socklen_t length = sizeof address;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        if (::pipe(_stopPipe) != 0) std::abort();
        _acceptor = std::thread([this] { acceptLoop(); });
    }

    ~FakeHttpServer() {
        _stopping = true;
        (void)!::write(_stopPipe[1], "x", 1);
        _acceptor.join();
        for (std::thread& t : _connections) t.join();
        ::close(_listen);
        ::close(_stopPipe[0]);
        ::close(_stopPipe[1]);
    }

    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    void setScript(Script script) {
        std::lock_guard<std::mutex> lock(_mutex);
        _script = std::move(script);
    }
    void setAnswer(int status, const std::string& body) {
        Script script;
        script.response = answer(status, body);
        setScript(script);
    }
    // A script for requests to one path ("/getRank.php"); other paths keep the general one.
    void setAnswerFor(const std::string& path, int status, const std::string& body) {
        std::lock_guard<std::mutex> lock(_mutex);
        _byPath[path].response = answer(status, body);
    }

    int port() const { return _port; }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(_port) + "/" + path;
    }
    // The last request's head (request line and headers) and body.
    std::string lastHead() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lastHead;
    }
    std::string lastBody() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lastBody;
    }
    // The last body sent to one path ("/getPlayer.php").
    std::string lastBodyFor(const std::string& path) const {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _bodyByPath.find(path);
        return it == _bodyByPath.end() ? std::string() : it->second;
    }
    int requests() const { return _requests; }

private:
    void acceptLoop() {
        while (!_stopping) {
            pollfd fds[2] = {{_listen, POLLIN, 0}, {_stopPipe[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            _connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Waits up to ms for fd to become readable; false when stopping or on timeout.
    bool waitReadable(int fd, int ms) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {_stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, ms) <= 0) return false;
        return !fds[1].revents && fds[0].revents;
    }

    void pause(int ms) {
        pollfd stop{_stopPipe[0], POLLIN, 0};
        ::poll(&stop, 1, ms);
    }

    void serve(int fd) {
        std::string request;
        size_t headEnd = std::string::npos;
        size_t wanted = 0;
        char buffer[4096];
        while (!_stopping) {
            if (headEnd != std::string::npos && request.size() >= headEnd + 4 + wanted) break;
            if (!waitReadable(fd, 5000)) break;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
            if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
                std::string head = request.substr(0, headEnd);
                std::transform(head.begin(), head.end(), head.begin(), ::tolower);
                const size_t at = head.find("content-length:");
                if (at != std::string::npos) wanted = std::strtoul(head.c_str() + at + 15, nullptr, 10);
            }
        }
        Script script;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            script = _script;
            const size_t pathStart = request.find(' ');
            const size_t pathEnd =
                pathStart == std::string::npos ? pathStart : request.find(' ', pathStart + 1);
            std::string path;
            if (pathEnd != std::string::npos) {
                path = request.substr(pathStart + 1, pathEnd - pathStart - 1);
                auto it = _byPath.find(path);
                if (it != _byPath.end()) script = it->second;
            }
            if (headEnd != std::string::npos) {
                _lastHead = request.substr(0, headEnd);
                _lastBody = request.substr(headEnd + 4);
                _bodyByPath[path] = _lastBody;
            }
        }
        ++_requests;
        if (script.neverAnswer) {
            while (!_stopping && waitReadable(fd, 100)) {
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
            }
            while (!_stopping) pause(50);
            ::close(fd);
            return;
        }
        const std::string& bytes = script.response;
        const size_t limit = std::min(bytes.size(), script.cutAfterBytes);
        size_t sent = 0;
        while (sent < limit && !_stopping) {
            const size_t chunk = script.dripBytes ? std::min(script.dripBytes, limit - sent) : limit - sent;
            const ssize_t put = ::send(fd, bytes.data() + sent, chunk, MSG_NOSIGNAL);
            if (put <= 0) break;
            sent += static_cast<size_t>(put);
            if (script.dripBytes && sent < limit) pause(script.dripIntervalMs);
        }
        if (script.cutAfterBytes != std::string::npos) {
            // An abortive close, as when the server process dies.
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        } else {
            ::shutdown(fd, SHUT_WR);
            // Let the client read everything before the socket goes.
            while (!_stopping && waitReadable(fd, 1000)) {
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
            }
        }
        ::close(fd);
    }

    int _listen = -1;
    int _stopPipe[2] = {-1, -1};
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _requests{0};
    mutable std::mutex _mutex;
    Script _script;
    std::map<std::string, Script> _byPath;
    std::map<std::string, std::string> _bodyByPath;
    std::string _lastHead;
    std::string _lastBody;
    std::thread _acceptor;
    std::vector<std::thread> _connections;  // touched by the acceptor thread only, then joined
};
