// Runs the controller double by hand: norvex-controller-double-run [port] [directory]
// with the users admin/admin (admin role) and view/view (view role).
#include "ControllerDouble.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {
volatile std::sig_atomic_t quit = 0;
}

int main(int argc, char* argv[])
{
    Zelvorin::Testing::ControllerDouble::Options options;
    options.port = argc > 1 ? std::atoi(argv[1]) : 0;
    options.directory = argc > 2 ? argv[2] : ".";
    options.accounts = {{"admin", "admin", 3}, {"view", "view", 1}};
    Zelvorin::Testing::ControllerDouble controller(options);
    if (!controller.start()) {
        std::cerr << "Could not start the controller double" << std::endl;
        return 1;
    }
    controller.runAntenna(10.0);
    std::cout << "Serving on " << controller.target() << ", CA certificate in " << controller.caCertificatePath()
              << std::endl;
    std::signal(SIGINT, [](int) { quit = 1; });
    std::signal(SIGTERM, [](int) { quit = 1; });
    while (!quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
