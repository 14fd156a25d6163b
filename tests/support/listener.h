// Test helper: loopback ports for connection failures - one nothing listens on, and a listener that takes
// connections (the kernel completes them) but never reads or answers, like a hung server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fq_test {

class SilentListener
{
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
    }
    ~SilentListener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    int Port() const { return port_; } // 0 when no port could be had

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port nothing listens on: taken once to learn a free number, then given back.
inline int ClosedPort()
{
    int port = 0;
    {
        SilentListener probe;
        port = probe.Port();
    }
    return port;
}

} // namespace fq_test
