// A process for the Linux pages' end-to-end test to find on the server:
//   linux_files_helper [--user NAME] hold <regular> <mapped> <port file>
//     keeps <regular> open, maps <mapped>, listens on a TCP port of
//     127.0.0.1 (written to <port file> once ready) and sleeps until killed;
//   linux_files_helper [--user NAME] exec <program> [arguments...]
//     becomes the program.
// With --user, run as root, it first becomes that user.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what)
{
    std::perror(what);
    return 1;
}

bool BecomeUser(const char* name)
{
    const passwd* user = ::getpwnam(name);
    if (!user)
        return false;
    if (::getuid() == user->pw_uid)
        return true;
    if (::initgroups(name, user->pw_gid) != 0 || ::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0)
        return false;
    // A process that changed its user is kept from that user's tools
    // (its /proc entries stay root's) unless it says otherwise.
    return ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

int Hold(const char* regular, const char* mapped, const char* portFile)
{
    const int held = ::open(regular, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (held < 0 || ::write(held, "held open\n", 10) != 10)
        return Fail("regular file");
    const int mapFd = ::open(mapped, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (mapFd < 0 || ::ftruncate(mapFd, 8192) != 0)
        return Fail("mapped file");
    void* map = ::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, mapFd, 0);
    if (map == MAP_FAILED)
        return Fail("mmap");
    ::close(mapFd); // only the mapping stays
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return Fail("listen");
    const std::string port = std::to_string(ntohs(address.sin_port));
    const std::string temporary = std::string(portFile) + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out || std::fputs(port.c_str(), out) < 0 || std::fclose(out) != 0 ||
        std::rename(temporary.c_str(), portFile) != 0)
        return Fail("port file");
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    int next = 1;
    if (next + 1 < argc && std::strcmp(argv[next], "--user") == 0) {
        if (!BecomeUser(argv[next + 1]))
            return Fail("user");
        next += 2;
    }
    if (argc - next == 4 && std::strcmp(argv[next], "hold") == 0)
        return Hold(argv[next + 1], argv[next + 2], argv[next + 3]);
    if (next + 1 < argc && std::strcmp(argv[next], "exec") == 0) {
        ::execv(argv[next + 1], argv + next + 1);
        return Fail("exec");
    }
    std::fprintf(stderr, "usage: linux_files_helper [--user NAME] hold|exec ...\n");
    return 2;
}
