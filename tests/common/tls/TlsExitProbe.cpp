// A program whose thread, having used OpenSSL, ends only after the program's exit handlers have
// run, as the network library's threads may. Without the argument "unkept" it first keeps the
// OpenSSL state until the process ends, as the client does. Its exit code is 0; what a sanitizer
// finds at exit goes to standard error.
#include "tls/TlsExit.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include <unistd.h>

namespace {

int gate[2];
std::thread* worker = nullptr;

void endWorker()
{
    const char go = 'x';
    if (::write(gate[1], &go, 1) != 1)
        std::abort();
    worker->join();
    delete worker;
}

} // namespace

int main(int argc, char** argv)
{
    if (::pipe(gate) != 0)
        return 1;
    // Registered before OpenSSL registers its own handler, so it runs after it.
    std::atexit(endWorker);
    if (!(argc > 1 && std::strcmp(argv[1], "unkept") == 0))
        Zelvorin::Common::keepTlsStateUntilExit();
    std::promise<void> used;
    worker = new std::thread([&used] {
        unsigned char bytes[16];
        RAND_bytes(bytes, sizeof bytes);
        ERR_clear_error();
        used.set_value();
        char go = 0;
        if (::read(gate[0], &go, 1) != 1)
            std::abort();
    });
    // The thread holds its OpenSSL state before the program ends.
    used.get_future().wait();
    return 0;
}
