// Child program for the process tests. Leading options, in any order:
//   --argv-file=F  writes its working folder and then every argument
//                  (argv[0] first), each followed by a NUL byte, to F
//                  (through a temporary file, so F appears complete)
//   --name=N       sets its kernel process name (comm) to N
//   --sleep=MS     sleeps MS ms before it exits; -1: until killed (at most
//                  two minutes, so a failed test leaves nothing behind)
// Other arguments are only recorded.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

bool writeArguments(const std::string& path, int argc, char** argv)
{
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    char folder[4096];
    const char* cwd = ::getcwd(folder, sizeof folder) ? folder : "";
    std::fwrite(cwd, 1, std::strlen(cwd) + 1, file);
    for (int i = 0; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, file);
    return std::fclose(file) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string argvFile;
    long sleepMs = 0;
    for (int i = 1; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option.rfind("--argv-file=", 0) == 0)
            argvFile = option.substr(12);
        else if (option.rfind("--name=", 0) == 0)
            ::prctl(PR_SET_NAME, option.substr(7).c_str(), 0, 0, 0);
        else if (option.rfind("--sleep=", 0) == 0)
            sleepMs = std::atol(option.c_str() + 8);
    }
    if (!argvFile.empty() && !writeArguments(argvFile, argc, argv))
        return 3;
    if (sleepMs < 0)
        sleepMs = 120000;
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    return 0;
}
