// Keeps the certificate set the test programs share (TestCertificates::shared) in the folder given:
// the build runs it every time, and it makes the set again only when the set is about to expire,
// so a build folder left for weeks serves again after its next build.
#include "TestCertificates.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // A week left covers the test runs between two builds; past that each program makes its own.
    constexpr long Month = 30L * 24 * 3600;
    if (!Zelvorin::Testing::TestCertificates::renew(argv[1], Zelvorin::Testing::TestCertificates::Week, Month)) {
        std::fprintf(stderr, "could not make or write the test certificates in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
