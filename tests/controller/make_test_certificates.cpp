// Makes the certificate set the test programs share (TestCertificates::shared) into the folder
// given, once per build instead of once per test program.
#include "TestCertificates.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Long enough that a build folder left for weeks still serves; past that each program makes its own.
    constexpr long Month = 30L * 24 * 3600;
    const Zelvorin::Testing::TestCertificates made = Zelvorin::Testing::TestCertificates::create(Month, Month);
    if (!made.isValid() || !made.write(argv[1])) {
        std::fprintf(stderr, "could not make or write the test certificates in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
